// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The main window on the system's controls: its frame, keys, fields
// and boxes, driven the way a user drives it.

#include "win_driver.h"

#include "support/behaviour_tables.h"

#include "core/about_text.h"
#include "core/delay_fields.h"
#include "win/message_boxes.h"
#include "win/text.h"

#include <doctest/doctest.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <string>

using namespace rig;
using lumarek::FormControl;

namespace {

// Keeps each box open until two ticks have come while it was open, then
// closes it with `close`; `ticksAtOpen` is the count when it opened.
std::function<bool(const Box&)> CloseAfterTwoTicks(const TickWatcher& ticks, std::size_t& ticksAtOpen,
                                                   std::function<void(HWND)> close)
{
    return [&ticks, &ticksAtOpen, close](const Box& box) {
        ticksAtOpen = ticks.ticks.size();
        WhileInLoop([&ticks, &ticksAtOpen, close, handle = box.handle] {
            if (ticks.ticks.size() < ticksAtOpen + 2)
                return false;
            close(handle);
            return true;
        });
        return false;
    };
}

} // namespace

TEST_CASE("the window: fixed frame, centred, icon")
{
    Started s;
    const HWND form = s.form.Handle();
    const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
    CHECK((style & WS_SYSMENU) != 0);
    CHECK((style & WS_MINIMIZEBOX) != 0);
    CHECK((style & WS_MAXIMIZEBOX) == 0);
    CHECK((style & WS_THICKFRAME) == 0);
    RECT frame;
    GetWindowRect(form, &frame);
    CHECK(CentredOnWorkArea(frame));
    CHECK(GetClassLongPtrW(form, GCLP_HICON) != 0);
    CHECK(GetClassLongPtrW(form, GCLP_HICONSM) != 0);
    CHECK(s.boxes.seen.empty());
}

// What start-up shows is the start-up table's; here, how it is drawn.
TEST_CASE("the lamps and the LED as drawn")
{
    Started s;
    // Drawn: the dark lamp's picture at its own size, the LED an outlined yellow circle.
    UpdateWindow(s.form.Handle());
    const HDC dc = GetDC(s.form.Handle());
    const COLORREF lampCentre = GetPixel(dc, 8 + 52, 8 + 52);
    const COLORREF ledCentre = GetPixel(dc, 296 + 4, 136 + 4);
    const COLORREF ledEdge = GetPixel(dc, 296 + 4, 136);
    ReleaseDC(s.form.Handle(), dc);
    CHECK(ledCentre == RGB(255, 255, 0));
    CHECK(ledEdge == RGB(0, 0, 0));
    CHECK(lampCentre != GetSysColor(COLOR_BTNFACE));
    s.form.Tick();
    UpdateWindow(s.form.Handle());
    const HDC after = GetDC(s.form.Handle());
    CHECK(GetPixel(after, 296 + 4, 136 + 4) == RGB(119, 119, 0));
    ReleaseDC(s.form.Handle(), after);
}

TEST_CASE("tab order: Start/Stop, Pauza, the fields, ?; leaving Zpoždění 1 ends on Start/Stop")
{
    Started s;
    REQUIRE(FocusOn(s.form.Handle(), s.Item(FormControl::StartStopButton)));
    Press({VK_TAB});
    CHECK(GetFocus() == s.Item(FormControl::PausaButton));
    Press({VK_TAB});
    CHECK(GetFocus() == s.Item(FormControl::LightDelayEdit));
    // Entered by keyboard: the whole text is selected, so that typing replaces it.
    DWORD from = 1, to = 0;
    SendMessageW(s.Item(FormControl::LightDelayEdit), EM_GETSEL, WPARAM(&from), LPARAM(&to));
    CHECK(from == 0);
    CHECK(to == 1);
    Press({VK_TAB});
    CHECK(WaitFor([&] { return GetFocus() == s.Item(FormControl::StartStopButton); }));
    REQUIRE(FocusOn(s.form.Handle(), s.Item(FormControl::Time1Edit)));
    Press({VK_TAB});
    CHECK(GetFocus() == s.Item(FormControl::Button1));
    Press({VK_TAB});
    CHECK(GetFocus() == s.Item(FormControl::StartStopButton));
    Press({VK_SHIFT, VK_TAB});
    CHECK(GetFocus() == s.Item(FormControl::Button1));
    CHECK(s.boxes.seen.empty());
}

namespace {

// The shipped data files in the current folder.
struct ShippedData {
    Folder data{ShippedDataFiles()};
};

} // namespace

TEST_CASE_FIXTURE(ShippedData, "keys on the buttons and mnemonics, through the input queue")
{
    PlayTable(lumarek::testing::KeyRows);
}

TEST_CASE_FIXTURE(ShippedData, "a delay field's text taken over as Tab leaves it")
{
    PlayTable(lumarek::testing::FieldRows);
}

TEST_CASE_FIXTURE(ShippedData, "Enter in a field moves to Start/Stop, and a second Enter starts")
{
    PlayTable(lumarek::testing::EnterRows);
}

TEST_CASE_FIXTURE(ShippedData, "the error box: icon, caption, one OK, the full stop; the program goes on")
{
    PlayTable(lumarek::testing::ErrorBoxRows);
}

TEST_CASE("a delay field's message, closed by Escape or Enter, while ticks go on")
{
    Started s;
    s.form.StartStop(); // ticking behind the box
    const HWND light = s.Item(FormControl::LightDelayEdit);
    REQUIRE(FocusOn(s.form.Handle(), light));
    SetWindowTextW(light, L"abc");
    TickWatcher ticks(s.form);
    std::size_t ticksAtOpen = 0;
    s.boxes.onBox = CloseAfterTwoTicks(ticks, ticksAtOpen, [](HWND box) { BoxWatcher::PressKey(box, VK_ESCAPE); });
    Press({VK_RETURN});
    REQUIRE(WaitFor([&] { return s.boxes.seen.size() == 1 && GetFocus() == s.Item(FormControl::StartStopButton); }));
    CHECK(s.boxes.seen[0].text == lumarek::DelayFields::LightDelayMessage);
    CHECK(ticks.ticks.size() >= ticksAtOpen + 2);
    CHECK(Utf8Text(light) == "1");
    CHECK(int(s.form.Countdown().LightDelay()) == 1);

    // Letters in Zpoždění 2, left by Tab: its own message, closed with Enter; "0".
    s.boxes.onBox = [&](const Box& open) {
        WhileInLoop([handle = open.handle] {
            BoxWatcher::PressKey(handle, VK_RETURN);
            return true;
        });
        return false;
    };
    const HWND time1 = s.Item(FormControl::Time1Edit);
    REQUIRE(FocusOn(s.form.Handle(), time1));
    SetWindowTextW(time1, L"xy");
    Press({VK_TAB});
    REQUIRE(WaitFor([&] { return s.boxes.seen.size() == 2 && !IsWindow(s.boxes.seen[1].handle); }));
    CHECK(s.boxes.seen[1].text == lumarek::DelayFields::Time1Message);
    CHECK(Utf8Text(time1) == "0");
    CHECK(int(s.form.Countdown().Time1()) == 0);
    CHECK(int(s.form.Countdown().Time2()) == 1); // worked out again at once, with LightDelay 1

    CHECK(s.boxes.seen.size() == 2);
}

TEST_CASE("ticks go on behind the error box")
{
    Started s;
    s.form.StartStop();
    TickWatcher ticks(s.form);
    std::size_t ticksAtOpen = 0;
    s.boxes.onBox = CloseAfterTwoTicks(ticks, ticksAtOpen, &BoxWatcher::PressOk);
    ShowErrorBox(s.form.Handle(), "Cannot open file start.wav");
    REQUIRE(s.boxes.seen.size() == 1);
    CHECK(ticks.ticks.size() >= ticksAtOpen + 2);
    CHECK(s.form.Countdown().Running());
}

TEST_CASE("the About window: its sixteen lines, modal, ticks go on, Escape does not close it")
{
    Started s;
    TForm2& about = s.windows.form2;
    const HWND memo = GetDlgItem(about.Handle(), TForm2::Memo1);
    CHECK(!IsWindowVisible(about.Handle()));
    std::string expected;
    for (std::size_t line = 0; line < lumarek::AboutLines.size(); ++line)
        expected.append(line ? "\r\n" : "").append(lumarek::AboutLines[line]);
    CHECK(Utf8Text(memo) == expected);
    const LONG_PTR style = GetWindowLongPtrW(memo, GWL_STYLE);
    CHECK((style & ES_MULTILINE) != 0);
    CHECK((style & ES_CENTER) != 0);
    CHECK((style & (WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_AUTOHSCROLL)) == 0);

    s.form.StartStop();
    TickWatcher ticks(s.form);
    bool sawItOpen = false;
    std::size_t ticksAtOpen = 0;
    int step = 0;
    WhileInLoop([&] {
        if (!IsWindowVisible(about.Handle()))
            return false;
        switch (step) {
        case 0: {
            sawItOpen = true;
            ticksAtOpen = ticks.ticks.size();
            CHECK(!IsWindowEnabled(s.form.Handle()));
            CHECK(GetFocus() == memo);
            // Long lines wrap at the box's edge (how many depends on the
            // font the system has for "MS Sans Serif"); with no scroll bars,
            // the last line must still lie inside the box.
            const HDC dc = GetDC(memo);
            const HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(memo, WM_GETFONT, 0, 0)));
            TEXTMETRICW metrics;
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(memo, dc);
            CHECK(SendMessageW(memo, EM_GETLINECOUNT, 0, 0) >= 16);
            const LRESULT last = SendMessageW(memo, EM_POSFROMCHAR, WPARAM(GetWindowTextLengthW(memo) - 1), 0);
            RECT box;
            GetClientRect(memo, &box);
            CHECK(int(short(HIWORD(last))) + metrics.tmHeight <= box.bottom);
            PostMessageW(memo, WM_KEYDOWN, VK_ESCAPE, 1);
            SendMessageW(memo, EM_SETSEL, 0, 0);
            SendMessageW(memo, EM_REPLACESEL, TRUE, LPARAM(L"poznámka "));
            ++step;
            return false;
        }
        case 1:
            if (ticks.ticks.size() < ticksAtOpen + 2)
                return false;
            CHECK(IsWindowVisible(about.Handle())); // Escape left it open
            PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
            return true;
        }
        return true;
    });
    REQUIRE(FocusOn(s.form.Handle(), s.Item(FormControl::Button1)));
    Press({VK_RETURN});
    CHECK(sawItOpen);
    CHECK(!IsWindowVisible(about.Handle()));
    CHECK(IsWindowEnabled(s.form.Handle()));
    CHECK(ticks.ticks.size() >= ticksAtOpen + 2);
    CHECK(s.form.Countdown().Running());
    // What was typed stays for the next time.
    CHECK(Utf8Text(memo).starts_with("poznámka Lumarek"));
    CHECK(s.boxes.seen.empty());
}

namespace {

// Starts a program of the host: Wine starts Unix programs too, but their
// handle never tells that they ended.
bool StartHostProgram(std::wstring command)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

} // namespace

TEST_CASE("the About window destroyed from outside leaves the main window answering, and comes again")
{
    const struct {
        const char* name;
        std::function<bool(HWND)> destroy;
    } rows[] = {
        {"DestroyWindow without WM_CLOSE", [](HWND about) { return DestroyWindow(about) != FALSE; }},
        {"xdotool windowclose",
         [](HWND about) {
             const std::wstring command = XWindowCloseCommand(about);
             return !command.empty() && StartHostProgram(command);
         }},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Started s;
        TForm2& about = s.windows.form2;
        const HWND typed = GetDlgItem(about.Handle(), TForm2::Memo1);
        SendMessageW(typed, EM_REPLACESEL, TRUE, LPARAM(L"poznámka "));
        bool destroyed = false, stuck = false;
        std::chrono::steady_clock::time_point deadline;
        WhileInLoop([&] {
            if (!destroyed) {
                if (about.Handle() && IsWindowVisible(about.Handle())) {
                    destroyed = row.destroy(about.Handle());
                    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                }
                return false;
            }
            // A window left open after that is closed, for the test to go on.
            if (about.Handle() && std::chrono::steady_clock::now() > deadline) {
                stuck = true;
                PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
            }
            return !about.Handle() || stuck;
        });
        const auto asked = std::chrono::steady_clock::now();
        s.form.Button1Click(); // returns once the window is gone
        REQUIRE(destroyed);
        CHECK(!stuck);
        MESSAGE("the About window's loop ended ",
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count(),
                " ms after it opened");
        CHECK(IsWindowEnabled(s.form.Handle()));
        CHECK(!about.Handle());
        // The main window answers the keyboard: Enter on Start/Stop starts the countdown.
        REQUIRE(FocusOn(s.form.Handle(), s.Item(FormControl::StartStopButton)));
        Press({VK_RETURN});
        CHECK(WaitFor([&] { return s.form.Countdown().Running(); }));
        // "?" opens it again, made anew with its text.
        bool reopened = false;
        WhileInLoop([&] {
            if (!about.Handle() || !IsWindowVisible(about.Handle()))
                return false;
            reopened = true;
            CHECK(Utf8Text(GetDlgItem(about.Handle(), TForm2::Memo1)).starts_with("Lumarek"));
            CHECK(!IsWindowEnabled(s.form.Handle()));
            PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
            return true;
        });
        s.form.Button1Click();
        CHECK(reopened);
        CHECK(IsWindowEnabled(s.form.Handle()));
    }
}

namespace {

void SetClipboardText(const std::wstring& text)
{
    REQUIRE(OpenClipboard(nullptr));
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    REQUIRE(memory);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

} // namespace

// Laying out a pasted megabyte without spaces would hold the window thread;
// a paste is cut to what fits under the same limit as on Linux.
TEST_CASE("a long paste into the About text is cut to the limit and takes a moment")
{
    const std::size_t limit = lumarek::AboutTextLimit;
    std::wstring words;
    while (words.size() < (1u << 20))
        words += L"slovo ";
    const struct {
        const char* name;
        std::wstring pasted;
        int times;
        bool wholeText;
    } rows[] = {
        {"a word", L" ahoj", 1, false},
        {"a megabyte without spaces", std::wstring(1u << 20, L'x'), 1, false},
        {"a megabyte of words, three times", words, 3, false},
        {"a megabyte over the whole text", std::wstring(1u << 20, L'x'), 1, true},
        // Words up to one short of the limit, then characters of two units:
        // the first would be split (made below, once the text's length is known).
        {"a character of two units at the limit", L"", 1, false},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Started s;
        TForm2& about = s.windows.form2;
        const HWND memo = GetDlgItem(about.Handle(), TForm2::Memo1);
        const std::wstring before = WindowText(memo);
        std::wstring pasted = row.pasted;
        if (pasted.empty()) {
            pasted = words.substr(0, limit - before.size() - 1);
            while (pasted.size() < 2 * limit)
                pasted += L"\U0001F600 ";
        }
        SetClipboardText(pasted);
        long long took = -1;
        WhileInLoop([&] {
            if (!about.Handle() || !IsWindowVisible(about.Handle()))
                return false;
            const int length = GetWindowTextLengthW(memo);
            SendMessageW(memo, EM_SETSEL, row.wholeText ? 0 : WPARAM(length), length);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < row.times; ++i) {
                SendMessageW(memo, WM_PASTE, 0, 0);
                UpdateWindow(memo); // laid out and drawn, as the user sees it
            }
            took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            PostMessageW(about.Handle(), WM_CLOSE, 0, 0);
            return true;
        });
        s.form.Button1Click();
        MESSAGE(row.times, " paste(s) of ", pasted.size(), " characters: ", took, " ms");
        CHECK(took >= 0);
        CHECK(took < 1000);
        const std::wstring text = WindowText(memo);
        const std::wstring kept = row.wholeText ? std::wstring() : before;
        if (kept.size() + pasted.size() <= limit) {
            CHECK(text == kept + pasted);
            continue;
        }
        CHECK(text.size() <= limit);
        CHECK(text.size() >= limit - 1); // one less where a character of two units would not fit
        CHECK(!IS_HIGH_SURROGATE(text.back()));
        CHECK(text.starts_with(kept));
        CHECK(text.substr(kept.size()) == pasted.substr(0, text.size() - kept.size()));
    }
}

// The window cannot be made smaller; when the screen shrinks under it, it is
// moved back onto the work area, as at start-up. Wine keeps the monitor's
// work area from its X server here (SPI_SETWORKAREA changes nothing it
// reports), so the window is put where a screen of 640 x 480 would have left
// it, off the work area, and the system's messages of a change are sent.
TEST_CASE("the main window is kept on the work area when the display or the work area changes")
{
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } rows[] = {
        {"display changed", WM_DISPLAYCHANGE, 24, MAKELPARAM(640, 480)},
        {"work area changed", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Started s;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(s.form.Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT work = monitor.rcWork;
        RECT frame;
        GetWindowRect(s.form.Handle(), &frame);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        // Half off the right and the bottom.
        SetWindowPos(s.form.Handle(), nullptr, work.right - width / 2, work.bottom - height / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        SendMessageW(s.form.Handle(), row.message, row.wParam, row.lParam);
        GetWindowRect(s.form.Handle(), &frame);
        CAPTURE(frame.left);
        CAPTURE(frame.top);
        // Moved back only as far as it takes: against the right and the bottom.
        CHECK(frame.right == work.right);
        CHECK(frame.bottom == work.bottom);
        // Another change leaves a window on the work area where it is.
        SetWindowPos(s.form.Handle(), nullptr, work.left + 10, work.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SendMessageW(s.form.Handle(), row.message, row.wParam, row.lParam);
        GetWindowRect(s.form.Handle(), &frame);
        CHECK(frame.left == work.left + 10);
        CHECK(frame.top == work.top + 20);
    }
}
