// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// What the Windows windows show, read from the system's controls and
// compared with the form's description: every control's kind, place, text,
// hint and font, the tab order, the windows' titles, sizes and places.

#include "win_rig.h"

#include "core/form_design.h"
#include "win/dpi.h"
#include "win/text.h"

#include <doctest/doctest.h>

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace rig;
using namespace lumarek;

namespace {

// Names of 64 characters or more would come back cut short. The classes compared here are far
// shorter.
std::string ClassName(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Utf8(name);
}

// Every kind other than a button or a field is expected to be a plain static control, so a new
// kind falls under "Static" until it gets a case of its own.
const char* ClassOfKind(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton: return "Button";
    case ControlKind::Field: return "Edit";
    default: return "Static";
    }
}

// The primary monitor, as the placement rules take it.
std::vector<Screen> PrimaryScreen()
{
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Windows gives edges, the placement rules take a corner and a size: a work area from top 40
    // to bottom 1080 becomes top 40, height 1040.
    const auto rect = [](const RECT& r) { return ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top}; };
    return {{rect(monitor.rcMonitor), rect(monitor.rcWork)}};
}

// The outer rectangle in screen coordinates, with borders and title bar, unlike the client area
// that CheckClientArea measures.
RECT Frame(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    return frame;
}

// Where the rules put this window's frame when first shown, at `dpi`.
ScreenRect FirstPlaceOf(const WindowDesign& design, const RECT& frame, int dpi)
{
    // The design's corner is scaled here, but the frame's width and height go in as measured,
    // since they are already pixels at this DPI.
    return FirstFramePlace(design.firstPlace, PrimaryScreen(),
                           {Scaled(design.left, dpi), Scaled(design.top, dpi), int(frame.right - frame.left),
                            int(frame.bottom - frame.top)});
}

// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
void CheckClientArea(HWND window, DesignSize client, int dpi)
{
    RECT area;
    GetClientRect(window, &area);
    CHECK(area.right == Scaled(client.width, dpi));
    CHECK(area.bottom == Scaled(client.height, dpi));
}

// What a label's text measures in its own font.
DesignSize TextExtent(HWND label)
{
    const std::wstring text = WindowText(label);
    const HDC dc = GetDC(label);
    // A device context from GetDC starts with the system font, so without this step the text would
    // be measured in the wrong one.
    const HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    // The font belongs to the label, so it is only taken out of the context again and not deleted.
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {int(extent.cx), int(extent.cy)};
}

// The tooltip is a top-level window and no child of the form, so it is looked for among this
// thread's windows. The result is null if there is none.
HWND Tooltip()
{
    HWND tooltip = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            if (ClassName(window) == Utf8(TOOLTIPS_CLASSW))
                *reinterpret_cast<HWND*>(found) = window;
            // The search goes on after a match, so with several tooltips the last one found
            // counts.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tooltip));
    return tooltip;
}

} // namespace

TEST_CASE("the main window: its title, client area and place")
{
    Started s;
    const HWND form = s.form.Handle();
    const int dpi = WindowDpi(form);
    CHECK(Utf8Text(form) == MainWindowDesign.title);
    CheckClientArea(form, MainWindowDesign.client, dpi);
    // The expected place depends on the frame's real size, so only the corner is left to compare.
    const RECT frame = Frame(form);
    const ScreenRect placed = FirstPlaceOf(MainWindowDesign, frame, dpi);
    CHECK(frame.left == placed.left);
    CHECK(frame.top == placed.top);
}

TEST_CASE("every control: its kind, place, text and font")
{
    Started s;
    const int dpi = WindowDpi(s.form.Handle());
    for (const ControlDesign& design : FormControls) {
        CAPTURE(design.name);
        const HWND control = s.Item(IdOf(design.control));
        REQUIRE(control);
        CHECK(ClassName(control) == ClassOfKind(design.kind));
        const RECT place = ClientRectOf(control);
        CHECK(place.left == Scaled(design.place.left, dpi));
        CHECK(place.top == Scaled(design.place.top, dpi));
        // Most controls keep their scaled design size. Labels and the counter are instead fitted
        // to their text as measured in the font they really use.
        DesignSize size{Scaled(design.place.width, dpi), Scaled(design.place.height, dpi)};
        if (design.kind == ControlKind::Label || design.kind == ControlKind::Counter)
            size = FittedLabelSize(design.kind, size, TextExtent(control));
        CHECK(place.right - place.left == size.width);
        CHECK(place.bottom - place.top == size.height);
        if (design.kind != ControlKind::Field) // start-up fills the fields
            CHECK(Utf8Text(control) == design.text);
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        CHECK(Utf8(font.lfFaceName) == FormFontFamily);
        // A negative height asks for the character height without the leading: 8 points at 96 DPI
        // give -11, at 144 DPI -16.
        CHECK(font.lfHeight == -MulDiv(FormFontPoints, dpi, 72));
    }
    // The counter keeps fitting its text as the count grows.
    const HWND counter = s.Item(FormControl::Label1);
    const LONG narrow = ClientRectOf(counter).right - ClientRectOf(counter).left;
    // Ticks are called directly, without waiting for the beat. The first shows 0, so 124 calls end
    // at 123.
    for (int tick = 0; tick <= 123; ++tick) // the count goes on between countdowns
        s.form.Tick();
    const RECT wide = ClientRectOf(counter);
    const DesignSize fitted = FittedLabelSize(ControlKind::Counter,
                                              {Scaled(DesignOf(FormControl::Label1).place.width, dpi),
                                               Scaled(DesignOf(FormControl::Label1).place.height, dpi)},
                                              TextExtent(counter));
    CHECK(Utf8Text(counter) == "123");
    CHECK(wide.right - wide.left == fitted.width);
    // The fitted width alone would also match a counter that never grew, so growth is checked
    // separately.
    CHECK(wide.right - wide.left > narrow);
}

TEST_CASE("the hints: each control's own, and none where it has none")
{
    Started s;
    const HWND tooltip = Tooltip();
    REQUIRE(tooltip);
    std::map<int, std::string> shown;
    const int count = int(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        // The tooltip copies the hint into the buffer given here, so size and buffer must be set
        // before each request.
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.lpszText = text;
        REQUIRE(SendMessageW(tooltip, TTM_ENUMTOOLSW, WPARAM(i), reinterpret_cast<LPARAM>(&tool)));
        // Each tool is registered under its control's window handle, which is turned back into the
        // control's id to match the design.
        shown[GetDlgCtrlID(reinterpret_cast<HWND>(tool.uId))] = Utf8(text);
    }
    std::map<int, std::string> described;
    for (const ControlDesign& design : FormControls)
        if (!design.hint.empty())
            described[IdOf(design.control)] = design.hint;
    // Comparing whole maps catches a missing or wrong hint as well as one on a control that should
    // have none.
    CHECK(shown == described);
}

TEST_CASE("the tab order, from the control the focus starts on, and round again")
{
    Started s;
    const HWND first = s.Item(IdOf(TabOrder.front()));
    // Checked before FocusOn, which would hide a wrong starting focus.
    CHECK(GetFocus() == first);
    REQUIRE(FocusOn(s.form.Handle(), first));
    // Tab as the control takes it, without dispatching what the fields post
    // on leaving (Enter and the field rules are tested on their own).
    for (std::size_t step = 1; step <= TabOrder.size(); ++step) {
        CAPTURE(step);
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        // The remainder brings the last step back to the start: with five controls, steps 1 to 5
        // expect places 1, 2, 3, 4 and 0.
        CHECK(GetFocus() == s.Item(IdOf(TabOrder[step % TabOrder.size()])));
    }
    for (const ControlDesign& design : FormControls) {
        CAPTURE(design.name);
        // The style must agree both ways: set on each control in the tab order and absent from the
        // others.
        const bool tabStop = std::find(TabOrder.begin(), TabOrder.end(), design.control) != TabOrder.end();
        CHECK(((GetWindowLongPtrW(s.Item(IdOf(design.control)), GWL_STYLE) & WS_TABSTOP) != 0) == tabStop);
    }
}

TEST_CASE("the About window: its title, client area, text box and place")
{
    Started s;
    TForm2& about = s.windows.form2;
    CHECK(Utf8Text(about.Handle()) == AboutWindowDesign.title);
    // ShowModal does not return until the window is closed, so the checks are handed over
    // beforehand to run inside its loop. This flag shows that they ran at all.
    bool seen = false;
    WhileInLoop([&] {
        if (!IsWindowVisible(about.Handle()))
            return false;
        seen = true;
        const int dpi = WindowDpi(about.Handle());
        CheckClientArea(about.Handle(), AboutWindowDesign.client, dpi);
        RECT client, memo;
        GetClientRect(about.Handle(), &client);
        GetClientRect(GetDlgItem(about.Handle(), TForm2::Memo1), &memo);
        // The text box's own client area must equal the window's, which leaves no room for a
        // border or scroll bar.
        CHECK(memo.right == client.right);
        CHECK(memo.bottom == client.bottom);
        const RECT frame = Frame(about.Handle());
        const ScreenRect placed = FirstPlaceOf(AboutWindowDesign, frame, dpi);
        CHECK(frame.left == placed.left);
        CHECK(frame.top == placed.top);
        // Without this the modal loop would not end. The checks above are CHECK and not REQUIRE,
        // because a failed REQUIRE would leave before the close is posted.
        PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
        return true;
    });
    about.ShowModal();
    CHECK(seen);
}
