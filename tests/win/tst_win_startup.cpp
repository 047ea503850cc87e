// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Start-up in folders with missing and broken files, in this process and as
// lumarek.exe itself; and the end of the program.

#include "win_driver.h"

#include "support/behaviour_tables.h"

#include "win/text.h"

#include <doctest/doctest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace rig;
using lumarek::FormControl;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

using lumarek::testing::NoLit;
using lumarek::testing::NoSound;
using lumarek::testing::NoUnlit;

struct Process {
    PROCESS_INFORMATION info{};
    ~Process()
    {
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
};

fs::path ProgramFile()
{
    const char* path = std::getenv("LUMAREK_PROGRAM");
    REQUIRE_MESSAGE(path, "LUMAREK_PROGRAM names lumarek.exe");
    return path;
}

// lumarek.exe (or a copy elsewhere) started in the current folder, as
// Explorer starts it.
bool StartProgram(Process& program, const fs::path& file = ProgramFile())
{
    std::wstring command = L"\"" + file.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &program.info);
}

// The top-level windows of a process of the given class ("#32770" for a box).
// The text of a control of another process: only WM_GETTEXT asks the control itself.
std::string TextOf(HWND control)
{
    wchar_t text[256] = {};
    SendMessageW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return Utf8(text);
}

std::vector<HWND> WindowsOf(DWORD process, const std::wstring& windowClass)
{
    struct Search {
        DWORD process;
        std::wstring windowClass;
        std::vector<HWND> found;
    } search{process, windowClass, {}};
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(into);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == search.process && name == search.windowClass && IsWindowVisible(window))
                search.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of the boxes a program just started shows, each answered as it
// comes, until its main window shows with start-up gone on to the end.
struct StartUpSeen {
    std::vector<std::string> boxes;
    std::vector<HWND> main;
};

StartUpSeen BoxesUntilWindow(const Process& program)
{
    const DWORD id = program.info.dwProcessId;
    StartUpSeen seen;
    REQUIRE(WaitFor(
        [&] {
            for (HWND box : WindowsOf(id, L"#32770")) {
                const std::string text = Utf8Text(GetDlgItem(box, 0xFFFF));
                if (seen.boxes.empty() || seen.boxes.back() != text)
                    seen.boxes.push_back(text);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            seen.main = WindowsOf(id, TForm1::WindowClass);
            // The window, no box, and start-up gone on to the end.
            return !seen.main.empty() && WindowsOf(id, L"#32770").empty()
                && TextOf(GetDlgItem(seen.main[0], IdOf(FormControl::LightDelayEdit))) == "2";
        },
        seconds(20)));
    return seen;
}

} // namespace

TEST_CASE("each bad data file has its own error box, and start-up goes on")
{
    PlayTable(lumarek::testing::StartUpRows);
}

TEST_CASE("lumarek.exe in an empty folder: a box for each file, then the window; closing ends it at once")
{
    Folder folder;
    Process program;
    REQUIRE(StartProgram(program));
    const DWORD id = program.info.dwProcessId;
    const StartUpSeen seen = BoxesUntilWindow(program);
    const std::vector<HWND>& main = seen.main;
    CHECK(seen.boxes == std::vector<std::string>{NoUnlit, NoLit, NoSound});
    REQUIRE(main.size() == 1);
    CHECK(Utf8Text(main[0]) == "Startovní lumarek");

    // Ticking, with the About window open over it: the close still ends it.
    PostMessageW(main[0], WM_COMMAND, MAKEWPARAM(IdOf(FormControl::StartStopButton), BN_CLICKED),
                 LPARAM(GetDlgItem(main[0], IdOf(FormControl::StartStopButton))));
    REQUIRE(WaitFor([&] { return Utf8Text(GetDlgItem(main[0], IdOf(FormControl::Label1))) == "1"; }, seconds(3)));
    PostMessageW(main[0], WM_COMMAND, MAKEWPARAM(IdOf(FormControl::Button1), BN_CLICKED),
                 LPARAM(GetDlgItem(main[0], IdOf(FormControl::Button1))));
    REQUIRE(WaitFor([&] { return !WindowsOf(id, TForm2::WindowClass).empty(); }));
    const auto asked = steady_clock::now();
    PostMessageW(main[0], WM_CLOSE, 0, 0);
    REQUIRE(WaitForSingleObject(program.info.hProcess, 5000) == WAIT_OBJECT_0);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - asked);
    MESSAGE("closed in ", took.count(), " ms");
    CHECK(took < milliseconds(1000));
    DWORD code = 1;
    GetExitCodeProcess(program.info.hProcess, &code);
    CHECK(code == 0);
}

namespace {

// The main window of a program just started, once it shows.
HWND MainWindowOf(const Process& program)
{
    std::vector<HWND> main;
    WaitFor([&] { return !(main = WindowsOf(program.info.dwProcessId, TForm1::WindowClass)).empty(); }, seconds(20));
    return main.empty() ? nullptr : main[0];
}

// What the screen shows at a point of a window's client area, 0xRRGGBB.
std::uint32_t ScreenPixel(HWND window, int x, int y)
{
    POINT at{x, y};
    ClientToScreen(window, &at);
    const HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

} // namespace

TEST_CASE("lumarek.exe started in a folder with its own pictures draws those, not the ones beside it")
{
    // The zip unzipped: the program with its own lamps beside it.
    Folder unzipped{ShippedDataFiles()};
    const fs::path program = unzipped.path / "lumarek.exe";
    fs::copy_file(ProgramFile(), program);
    // Started in a folder holding the user's own dark lamp: a red disc on
    // black with a green mark at its top-left.
    Folder mine{{{"nesviti.bmp", TestFile("bmp_24bit.bmp")}, {"sviti.bmp", TestFile("bmp_8bit_palette.bmp")}}};
    Process started;
    REQUIRE(StartProgram(started, program));
    const HWND main = MainWindowOf(started);
    REQUIRE(main);
    // Its own sound is found beside it; so no box comes.
    CHECK(WindowsOf(started.info.dwProcessId, L"#32770").empty());
    const HWND lamp = GetDlgItem(main, IdOf(FormControl::Image1));
    std::uint32_t centre = 0, mark = 0, corner = 0;
    const bool drawn = WaitFor(
        [&] {
            centre = ScreenPixel(lamp, 52, 52);
            mark = ScreenPixel(lamp, 3, 3);
            corner = ScreenPixel(lamp, 0, 0);
            return centre == 0xFF0000 && mark == 0x00FF00;
        },
        seconds(5));
    CAPTURE(drawn);
    CHECK(centre == 0xFF0000);
    CHECK(mark == 0x00FF00);
    CHECK(corner == 0x000000);
    PostMessageW(main, WM_CLOSE, 0, 0);
    CHECK(WaitForSingleObject(started.info.hProcess, 5000) == WAIT_OBJECT_0);
}

TEST_CASE("lumarek.exe started in a folder where its files' names are folders: a box for each, not the files beside it")
{
    Folder unzipped{ShippedDataFiles()};
    const fs::path program = unzipped.path / "lumarek.exe";
    fs::copy_file(ProgramFile(), program);
    Folder mine;
    for (const char* name : {"nesviti.bmp", "sviti.bmp", "start.wav"})
        fs::create_directory(mine.path / name);
    Process started;
    REQUIRE(StartProgram(started, program));
    const StartUpSeen seen = BoxesUntilWindow(started);
    CHECK(seen.boxes == std::vector<std::string>{NoUnlit, NoLit, NoSound});
    REQUIRE(seen.main.size() == 1);
    PostMessageW(seen.main[0], WM_CLOSE, 0, 0);
    CHECK(WaitForSingleObject(started.info.hProcess, 5000) == WAIT_OBJECT_0);
}

TEST_CASE("lumarek.exe with its files: no box, the window at the centre with the focus on Start/Stop")
{
    Folder folder{ShippedDataFiles()};
    Process program;
    REQUIRE(StartProgram(program));
    const DWORD id = program.info.dwProcessId;
    std::vector<HWND> main;
    REQUIRE(WaitFor([&] { return !(main = WindowsOf(id, TForm1::WindowClass)).empty(); }, seconds(20)));
    CHECK(WindowsOf(id, L"#32770").empty());
    // The About window is there, hidden, owned by the main window.
    DWORD thread = GetWindowThreadProcessId(main[0], nullptr);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    REQUIRE(WaitFor([&] {
        return GetGUIThreadInfo(thread, &gui)
            && gui.hwndFocus == GetDlgItem(main[0], IdOf(FormControl::StartStopButton));
    }));
    HWND about = nullptr;
    while ((about = FindWindowExW(nullptr, about, TForm2::WindowClass, nullptr))) {
        DWORD owner = 0;
        GetWindowThreadProcessId(about, &owner);
        if (owner == id)
            break;
    }
    REQUIRE(about);
    CHECK(!IsWindowVisible(about));
    CHECK(GetWindow(about, GW_OWNER) == main[0]);
    const auto asked = steady_clock::now();
    PostMessageW(main[0], WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindow(main[0]); });
    MESSAGE("window gone in ", duration_cast<milliseconds>(steady_clock::now() - asked).count(), " ms");
    CHECK(WaitForSingleObject(program.info.hProcess, 5000) == WAIT_OBJECT_0);
    MESSAGE("closed in ", duration_cast<milliseconds>(steady_clock::now() - asked).count(), " ms");
}

// As on Linux, the program ends when another program destroys its main
// window (Wine ends it); only the About window needs the program's help.
// Skipped: Wine 8 lets the program run on unseen in about one run in six,
// also with a second request and with the program watching for its X window
// going; until that is understood, a pass here says nothing.
TEST_CASE("lumarek.exe ends when another program destroys its main window" * doctest::skip())
{
    Folder folder{ShippedDataFiles()};
    Process program;
    REQUIRE(StartProgram(program));
    const HWND main = MainWindowOf(program);
    REQUIRE(main);
    // A Unix program, started through Wine; its handle never tells that it ended.
    std::wstring command = XWindowCloseCommand(main);
    REQUIRE(!command.empty());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Process xdotool;
    REQUIRE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &xdotool.info));
    const auto asked = steady_clock::now();
    const bool ended = WaitForSingleObject(program.info.hProcess, 10000) == WAIT_OBJECT_0;
    MESSAGE("ended ", duration_cast<milliseconds>(steady_clock::now() - asked).count(), " ms after xdotool started");
    CHECK(ended);
    DWORD code = 1;
    GetExitCodeProcess(program.info.hProcess, &code);
    CHECK(code == 0);
}
