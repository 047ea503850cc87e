// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "win_driver.h"

#include "win/error_boundary.h"
#include "win/text.h"
#include "support/sound_session_probe.h"

#include <commctrl.h>

#include <cctype>
#include <stdexcept>

using namespace lumarek;
using namespace lumarek::testing;

namespace rig {

namespace {

// The beat is the test's: the timer runs, but its ticks reach no one.
LRESULT CALLBACK HoldBeat(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // Returning 0 here without DefSubclassProc ends the message before the form's own procedure
    // sees it, so the countdown moves only when Tick() is called.
    if (message == BeatTimer::TickMessage)
        return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

bool CentredOnWorkArea(const RECT& frame)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const auto centre = [](LONG a, LONG b) { return (a + b) / 2; };
    // Halves are cut to whole pixels, so one pixel of difference is allowed: on a work area from 0
    // to 1920 the centre is 960, while a frame 301 wide at 809 ends at 1110 and has centre 959.
    return std::abs(centre(frame.left, frame.right) - centre(work.left, work.right)) <= 1
        && std::abs(centre(frame.top, frame.bottom) - centre(work.top, work.bottom)) <= 1;
}

WinDriver::WinDriver() = default;
WinDriver::~WinDriver() { Close(); }

void WinDriver::Open(unsigned r)
{
    // A driver is opened again for each table row, so the former window goes first, and what was
    // kept about its sounds and pictures is dropped with it.
    Close();
    laid_.reset();
    drawn_.clear();
    // The watcher exists before the windows are built, so a box raised during their construction
    // already finds it; Close() takes them down in the reverse order.
    boxes_ = std::make_unique<BoxWatcher>();
    windows_ = std::make_unique<Windows>(r);
    // Put on before the wait below runs the message loop, or a beat handled there would advance
    // the countdown before the test's first step.
    SetWindowSubclass(Form().Handle(), HoldBeat, 2, 0);
    SoundSessionProbe(Form().MediaPlayer()).SetLaidReport([this](const std::optional<TickSounds>& laid) {
        laid_ = laid;
    });
    // In front, for the keys; the focus where start-up left it.
    SetForegroundWindow(Form().Handle());
    WaitFor([this] { return GetForegroundWindow() == Form().Handle(); });
}

void WinDriver::Close()
{
    // The report holds this driver's pointer and is reached through the form, so it is taken off
    // while the form still exists. Nothing is open on the first Open() or after an earlier
    // Close(), hence the check.
    if (windows_)
        SoundSessionProbe(Form().MediaPlayer()).SetLaidReport(nullptr);
    windows_.reset();
    boxes_.reset();
}

Sequencer& WinDriver::Countdown() { return Form().Countdown(); }
bool WinDriver::SoundRead() { return Form().MediaPlayer().HasStartSound(); }

HWND WinDriver::Item(const std::string& name) const
{
    for (const lumarek::ControlDesign& design : lumarek::FormControls)
        if (design.name == name)
            return Control(windows_->form1, IdOf(design.control));
    // A misspelt name in a table stops the test here instead of passing on a null window.
    throw std::logic_error("no control " + name);
}

void WinDriver::Focus(const std::string& control) { FocusOn(Form().Handle(), Item(control)); }

void WinDriver::Keys(const std::string& text)
{
    const lumarek::testing::Chord chord = ParseChord(text);
    std::vector<WORD> keys;
    // Modifiers go ahead of the key in a fixed order, whatever the order in the text: Shift,
    // Control and "a" give VK_SHIFT, VK_CONTROL, 'A'.
    if (chord.shift)
        keys.push_back(VK_SHIFT);
    if (chord.control)
        keys.push_back(VK_CONTROL);
    if (chord.alt)
        keys.push_back(VK_MENU);
    DWORD flags = 0;
    if (chord.key == "Enter") {
        keys.push_back(VK_RETURN);
    } else if (chord.key == "KeypadEnter") {
        keys.push_back(VK_RETURN);
        // Both Enter keys share VK_RETURN; only the extended flag marks the one on the keypad.
        flags = KEYEVENTF_EXTENDEDKEY;
    } else if (chord.key == "Space") {
        keys.push_back(VK_SPACE);
    } else if (chord.key == "Tab") {
        keys.push_back(VK_TAB);
    } else if (chord.key == "Escape") {
        keys.push_back(VK_ESCAPE);
    } else if (chord.key == "Backspace") {
        keys.push_back(VK_BACK);
    } else if (chord.key.size() == 1 && std::isalnum(static_cast<unsigned char>(chord.key[0]))) {
        // The virtual-key codes of letters and digits are their upper-case ASCII codes, so "a"
        // becomes 0x41 and "7" stays 0x37. The casts keep a negative char out of the character
        // functions.
        keys.push_back(WORD(std::toupper(static_cast<unsigned char>(chord.key[0]))));
    } else {
        throw std::logic_error("no key " + text);
    }
    Press(keys, flags);
    WaitFor([] { return false; }, std::chrono::milliseconds(0)); // what the keys posted
}

void WinDriver::Type(const std::string& text) { rig::Type(Wide(text)); }

// The button down, what that posts (the field it leaves), then up, as a
// user's click comes.
void WinDriver::Click(const std::string& control)
{
    const HWND item = Item(control);
    SetForegroundWindow(Form().Handle());
    RECT client;
    GetClientRect(item, &client);
    // A client rectangle starts at 0,0, so half its right and bottom is the control's middle, in
    // the client coordinates that mouse messages carry.
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, at);
    WaitFor([] { return false; }, std::chrono::milliseconds(0));
    PostMessageW(item, WM_LBUTTONUP, 0, at);
    WaitFor([] { return false; }, std::chrono::milliseconds(0));
}

void WinDriver::Tick()
{
    // HoldBeat keeps the timer's own message away, so the tick is called directly, inside the same
    // error handling that FailInHandler() uses.
    ReportingErrors(Form().Handle(), [this] { Form().Tick(); });
}

LampShows WinDriver::Lamp(int lamp)
{
    const std::optional<LampPicture> shows = Form().LampShown(lamp);
    if (!shows)
        return LampShows::Nothing;
    // A lamp given a picture that did not load shows the background: looked
    // at once for each picture, which does not change after start-up.
    if (!drawn_.contains(*shows)) {
        // Any painting still due is done first, as GetPixel reads what is on the screen now.
        UpdateWindow(Form().Handle());
        const HDC dc = GetDC(Form().Handle());
        // Lamps count from 1 and stand 104 pixels apart: lamp 1 is read at x = 60, lamp 2 at 164,
        // lamp 5 at 476, all at y = 60.
        const COLORREF centre = GetPixel(dc, 8 + 104 * (lamp - 1) + 52, 8 + 52);
        ReleaseDC(Form().Handle(), dc);
        drawn_[*shows] = centre != GetSysColor(COLOR_BTNFACE);
    }
    if (!drawn_[*shows])
        return LampShows::Nothing;
    return *shows == LampPicture::Lit ? LampShows::Lit : LampShows::Unlit;
}

Shown WinDriver::Read()
{
    Shown shown;
    for (int lamp = 1; lamp <= 5; ++lamp)
        shown.lamps[std::size_t(lamp - 1)] = Lamp(lamp);
    shown.led = Form().LedShown();
    shown.counter = Utf8Text(Item("Label1"));
    shown.caption = Utf8Text(Item("StartStopButton"));
    shown.lightDelayField = Utf8Text(Item("LightDelayEdit"));
    shown.time1Field = Utf8Text(Item("Time1Edit"));
    shown.focus = "elsewhere";
    const HWND focus = GetFocus();
    for (const lumarek::ControlDesign& design : lumarek::FormControls)
        if (focus && focus == Control(Form(), IdOf(design.control)))
            shown.focus = std::string(design.name);
    shown.timer = Form().Timer().isActive();
    return shown;
}

bool WinDriver::WholeTextSelected(const std::string& field)
{
    // The starting values fail the check below if the field does not fill them in. An empty field
    // also counts as not selected, through to > 0.
    DWORD from = 1, to = 0;
    SendMessageW(Item(field), EM_GETSEL, WPARAM(&from), LPARAM(&to));
    return from == 0 && to == DWORD(GetWindowTextLengthW(Item(field))) && to > 0;
}

std::vector<BoxSeen> WinDriver::TakeBoxes()
{
    std::vector<BoxSeen> boxes;
    for (const Box& box : boxes_->seen)
        boxes.push_back({box.caption, box.text, box.icon, box.buttons, CentredOnWorkArea(box.frame)});
    // Emptied on each call, so the next one returns only the boxes opened since.
    boxes_->seen.clear();
    return boxes;
}

std::optional<TickSounds> WinDriver::Laid() { return laid_; }

void WinDriver::FailInHandler(const std::string& text)
{
    ReportingErrors(Form().Handle(), [&] { throw std::runtime_error(text); });
}

std::string WinDriver::About(int ticks)
{
    TForm2& about = windows_->form2;
    // Stays as the answer if the step below never finds the window open.
    std::string seen = "about not opened";
    // Set up before the click, because the modal window's own loop runs inside Click(): the step
    // returns false until the window is visible, then does its work once and ends with true.
    WhileInLoop([&] {
        if (!about.Handle() || !IsWindowVisible(about.Handle()))
            return false;
        for (int i = 0; i < ticks; ++i)
            Tick();
        const std::string text = Utf8Text(GetDlgItem(about.Handle(), TForm2::Memo1));
        // With no line break in the text, find gives npos and substr keeps the whole of it.
        seen = "about \"" + Utf8Text(about.Handle()) + "\""
            + (IsWindowEnabled(Form().Handle()) ? " not modal" : " modal") + ", first line \""
            + text.substr(0, text.find("\r\n")) + "\", " + std::to_string(ticks) + " ticks behind it";
        // Posted rather than sent, so that this step has returned before the window starts to
        // close.
        PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
        return true;
    });
    Click("Button1");
    if (about.Handle() && IsWindowVisible(about.Handle()))
        seen += ", still open";
    return seen;
}

} // namespace rig
