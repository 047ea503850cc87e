// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// What the Windows window tests share: the real windows in this process,
// driven by window messages and SendInput, and waits for a condition while
// the messages are dispatched.

#include "app/windows/lumarek_program.h"
#include "win/main_window.h"
#include "win/about_window.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rig {

// Dispatches this thread's messages until `done` holds or `timeout` passed;
// returns whether it holds.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs `step` from inside whatever loop runs next (a box's, the About
// window's) every few milliseconds, until it returns true.
void WhileInLoop(std::function<bool()> step);

// The command line that has the host's xdotool destroy the X window Wine
// made for `window` (and only that one: other tests' windows of the same
// title share the display); empty where there is none.
std::wstring XWindowCloseCommand(HWND window);

std::wstring Text(HWND window);
std::string Utf8Text(HWND window);
RECT ClientRectOf(HWND control); // in its parent's client coordinates
HWND Control(const TForm1& form, int id);

bool LampLit(const TForm1& form, int lamp);

// Keys through the system's input queue, as a user types them; waits until
// they have been handled.
// Held in order, let go in reverse; `lastFlags` for the last key (KEYEVENTF_EXTENDEDKEY).
void Press(const std::vector<WORD>& keys, DWORD lastFlags = 0);
void Type(const std::wstring& text);
// Brings the window to the front with the focus on `control`.
bool FocusOn(HWND window, HWND control);

// Every message box this thread opens, as it opened; each is closed with OK
// unless the test's `onBox` keeps it open (returns false) and closes it later.
struct Box {
    HWND handle = nullptr;
    std::string caption;
    std::string text;
    bool icon = false;
    int buttons = 0;
    RECT frame{};
};
class BoxWatcher {
public:
    BoxWatcher();
    ~BoxWatcher();
    std::vector<Box> seen;
    std::function<bool(const Box&)> onBox;
    static void PressOk(HWND box);
    static void PressKey(HWND box, WORD key); // to the box's focused button
};

// Every tick the window takes, as it leaves the tick's handler.
struct TickSeen {
    std::chrono::nanoseconds due, came;
    std::string counter;
    bool lit[5];
    bool running;
};
class TickWatcher {
public:
    explicit TickWatcher(TForm1& form);
    ~TickWatcher();
    std::vector<TickSeen> ticks;
    std::function<void(const TickSeen&)> onTick;

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    TForm1& form_;
};

// The process in a folder of its own for one test, with the named files of
// the program's data folder (or from `from`) copied in.
class Folder {
public:
    explicit Folder(const std::vector<std::pair<std::string, std::filesystem::path>>& files = {});
    ~Folder();
    std::filesystem::path path;

private:
    std::filesystem::path before_;
};
std::filesystem::path DataFile(const std::string& name); // from data/
// The three data files as they are shipped, for a Folder.
std::vector<std::pair<std::string, std::filesystem::path>> ShippedDataFiles();
std::filesystem::path TestFile(const std::string& name); // from the generated test files

// The program's two windows, with r fixed, Form1 shown.
struct Windows {
    explicit Windows(unsigned r = 0, BeatTimer::Clock clock = BeatTimer::Clock::HighResolution);
    ~Windows();
    std::optional<LumarekProgram> program; // gone before what it posted is handled
    TForm1& form1;
    TForm2& form2;
};

// The windows started in a folder with the data files, as a user starts them.
struct Started {
    Folder folder{{{"nesviti.bmp", DataFile("nesviti.bmp")},
                   {"sviti.bmp", DataFile("sviti.bmp")},
                   {"start.wav", DataFile("start.wav")}}};
    BoxWatcher boxes;
    Windows windows;
    TForm1& form = windows.form1;
    HWND Item(int id) const { return Control(form, id); }
    HWND Item(lumarek::FormControl control) const { return Control(form, IdOf(control)); }
    explicit Started(unsigned r = 0) : windows(r) {}
};

} // namespace rig
