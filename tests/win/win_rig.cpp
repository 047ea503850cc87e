// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "win_rig.h"

#include "win/text.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono;
using lumarek::FormControl;

namespace rig {

namespace {

// Returns as soon as the queue is empty and never waits for a message, so WaitFor can test its
// condition between two drains.
void DispatchQueued()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            continue; // a window of an earlier test said goodbye
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::vector<std::function<bool()>> loopSteps;
// Nonzero only while the thread timer exists. All waiting steps share that one timer, and
// WhileInLoop starts it again after RunLoopSteps has stopped it.
UINT_PTR loopTimer = 0;

// The timer belongs to no window, so whichever loop dispatches this thread's messages ends up
// here, a modal one included. A step that returns true is erased, the others stay for the next
// round, and the timer stops with the last of them.
void CALLBACK RunLoopSteps(HWND, UINT, UINT_PTR, DWORD)
{
    std::erase_if(loopSteps, [](const std::function<bool()>& step) { return step(); });
    if (loopSteps.empty() && loopTimer) {
        KillTimer(nullptr, loopTimer);
        loopTimer = 0;
    }
}

int keyUpsSeen = 0;
HHOOK keyHook = nullptr;

// The hook runs as the thread takes a key message from its queue. HC_ACTION means the message is
// really being removed; without that test, a mere peek at the same key-up would be counted as
// well.
LRESULT CALLBACK CountKeyUps(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (HIWORD(lParam) & KF_UP))
        ++keyUpsSeen;
    return CallNextHookEx(keyHook, code, wParam, lParam);
}

BoxWatcher* boxWatcher = nullptr;
HHOOK boxHook = nullptr;
std::set<HWND> boxesSeen;

std::string ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Utf8(name);
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    const auto box = reinterpret_cast<HWND>(wParam);
    // The code is tested first because wParam is a window handle only for some hook codes. A box
    // is activated again whenever it regains activation; the insert lets only its first activation
    // through.
    if (code == HCBT_ACTIVATE && boxWatcher && ClassOf(box) == "#32770" && boxesSeen.insert(box).second) {
        Box seen;
        seen.handle = box;
        seen.caption = Utf8Text(box);
        seen.text = Utf8Text(GetDlgItem(box, 0xFFFF));
        GetWindowRect(box, &seen.frame);
        EnumChildWindows(
            box,
            [](HWND child, LPARAM into) -> BOOL {
                auto& found = *reinterpret_cast<Box*>(into);
                const std::string kind = ClassOf(child);
                // The box itself may not be visible yet: the controls' own flag.
                const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
                if (kind == "Button" && (style & WS_VISIBLE))
                    ++found.buttons;
                // SS_ICON is a value within the type bits, not a flag of its own, hence the mask.
                // The control counts only if it actually holds an icon.
                if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE)
                    && SendMessageW(child, STM_GETICON, 0, 0))
                    found.icon = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&seen));
        // Recorded before the callback runs, so `onBox` already finds this box at the end of
        // `seen`.
        boxWatcher->seen.push_back(seen);
        if (!boxWatcher->onBox || boxWatcher->onBox(seen))
            BoxWatcher::PressOk(box);
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

fs::path FolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? fs::path(value) : fs::path();
}

} // namespace

std::wstring XWindowCloseCommand(HWND window)
{
    // GetPropW gives null where the window lacks this property, which leads to the empty command.
    // Otherwise the id is written in decimal: 0x1400003 becomes 20971523.
    const auto xWindow = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
    return xWindow ? L"Z:\\usr\\bin\\xdotool windowclose " + std::to_wstring(xWindow) : std::wstring();
}

bool WaitFor(const std::function<bool()>& done, milliseconds timeout)
{
    const auto end = steady_clock::now() + timeout;
    DispatchQueued();
    while (!done()) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now());
        // The condition gets one last test at the deadline, since the latest dispatch or the wait
        // itself may have made it true.
        if (left <= milliseconds(0))
            return done();
        // Sleeps at most 50 ms at a time, so a condition that changes without any message is still
        // noticed: with 5000 ms left it waits up to 50, with 20 left up to 20. MWMO_INPUTAVAILABLE
        // also wakes it for input that was already in the queue.
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(std::min<long long>(left.count(), 50)), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        DispatchQueued();
    }
    return true;
}

void WhileInLoop(std::function<bool()> step)
{
    loopSteps.push_back(std::move(step));
    if (!loopTimer)
        loopTimer = SetTimer(nullptr, 0, 5, RunLoopSteps);
}

std::string Utf8Text(HWND window) { return Utf8(WindowText(window)); }

RECT ClientRectOf(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    // Maps the rectangle as two points, its top left and bottom right corners.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND Control(const TForm1& form, int id) { return GetDlgItem(form.Handle(), id); }
bool LampLit(const TForm1& form, int lamp) { return form.LampShown(lamp) == lumarek::LampPicture::Lit; }

// For {VK_CONTROL, 'C'} the input is Ctrl down, C down, C up, Ctrl up. It goes out in a single
// SendInput call, and the wait ends once as many key-ups as keys have come through the hook, or at
// WaitFor's timeout.
void Press(const std::vector<WORD>& keys, DWORD lastFlags)
{
    std::vector<INPUT> inputs;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = keys[i];
        input.ki.dwFlags = i + 1 == keys.size() ? lastFlags : 0;
        inputs.push_back(input);
    }
    for (std::size_t i = keys.size(); i-- > 0;) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = keys[i];
        input.ki.dwFlags = KEYEVENTF_KEYUP | (i + 1 == keys.size() ? lastFlags : 0);
        inputs.push_back(input);
    }
    if (!keyHook)
        keyHook = SetWindowsHookExW(WH_KEYBOARD, CountKeyUps, nullptr, GetCurrentThreadId());
    // Read before the input is sent, because the counter runs on across calls and is never reset.
    const int before = keyUpsSeen;
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    WaitFor([&] { return keyUpsSeen >= before + int(keys.size()); });
    DispatchQueued();
}

void Type(const std::wstring& text)
{
    for (wchar_t c : text) {
        // The low byte is the virtual key and bit 0 of the high byte means Shift: 0x0141 presses
        // Shift with key 0x41, 0x0041 presses the key alone.
        const SHORT key = VkKeyScanW(c);
        if (HIBYTE(key) & 1)
            Press({VK_SHIFT, WORD(LOBYTE(key))});
        else
            Press({WORD(LOBYTE(key))});
    }
}

bool FocusOn(HWND window, HWND control)
{
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(control);
    return WaitFor([&] { return GetForegroundWindow() == window && GetFocus() == control; });
}

BoxWatcher::BoxWatcher()
{
    // Set before the hook is installed, so WatchBoxes finds its watcher from the first call. There
    // is one global pointer, so only one watcher may live at a time.
    boxWatcher = this;
    boxHook = SetWindowsHookExW(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
}

BoxWatcher::~BoxWatcher()
{
    UnhookWindowsHookEx(boxHook);
    boxWatcher = nullptr;
}

// Posted rather than sent: WatchBoxes calls this while the box is still being activated, and the
// box handles the command later, from its own loop.
void BoxWatcher::PressOk(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

void BoxWatcher::PressKey(HWND box, WORD key)
{
    HWND button = GetDlgItem(box, IDOK);
    if (!button)
        button = GetDlgItem(box, IDCANCEL);
    PostMessageW(button, WM_KEYDOWN, key, 1);
    // Repeat count 1 plus bits 30 and 31, which mark the key as previously down and now released.
    PostMessageW(button, WM_KEYUP, key, LPARAM(1) | LPARAM(3u << 30));
}

TickWatcher::TickWatcher(TForm1& form) : form_(form)
{
    SetWindowSubclass(form.Handle(), Procedure, 1, reinterpret_cast<DWORD_PTR>(this));
}

TickWatcher::~TickWatcher()
{
    // The window may be destroyed before the watcher, but the form object must still exist, as its
    // handle is read here.
    if (IsWindow(form_.Handle()))
        RemoveWindowSubclass(form_.Handle(), Procedure, 1);
}

LRESULT CALLBACK TickWatcher::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self)
{
    auto& watcher = *reinterpret_cast<TickWatcher*>(self);
    // Taken before the form handles the message. A tick message that leaves this time unchanged is
    // not recorded.
    const nanoseconds cameBefore = watcher.form_.Timer().Schedule().TickCame();
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const auto& schedule = watcher.form_.Timer().Schedule();
    if (message == BeatTimer::TickMessage && schedule.TickCame() != cameBefore) {
        // Both times are relative to the beat's start: a tick due 250 ms into the beat that came 2
        // ms late gives 250 ms and 252 ms.
        TickSeen tick{schedule.TickDue() - schedule.BeatStart(),
                      schedule.TickCame() - schedule.BeatStart(),
                      Utf8Text(Control(watcher.form_, IdOf(FormControl::Label1))),
                      {},
                      watcher.form_.Countdown().Running()};
        for (int lamp = 1; lamp <= 5; ++lamp)
            tick.lit[lamp - 1] = LampLit(watcher.form_, lamp);
        watcher.ticks.push_back(tick);
        if (watcher.onTick)
            watcher.onTick(tick);
    }
    return result;
}

Folder::Folder(const std::vector<std::pair<std::string, fs::path>>& files) : before_(fs::current_path())
{
    static int count = 0;
    // The process id keeps parallel test processes apart, and the counter separates folders within
    // one process.
    path = fs::temp_directory_path()
        / ("lumarek-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count));
    fs::remove_all(path);
    fs::create_directories(path);
    for (const auto& [name, from] : files)
        fs::copy_file(from, path / name, fs::copy_options::overwrite_existing);
    // Entered only after copying, so relative source paths still resolve against the previous
    // folder.
    fs::current_path(path);
}

Folder::~Folder()
{
    // Left first, because Windows does not remove a folder that is a process's current one. The
    // error code overload then keeps a failed removal from throwing out of the destructor.
    fs::current_path(before_);
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// With the variable unset the folder is empty, and the result is just the name, relative to the
// current folder.
fs::path DataFile(const std::string& name) { return FolderFromEnvironment("LUMAREK_DATA") / name; }
std::vector<std::pair<std::string, fs::path>> ShippedDataFiles()
{
    return {{"nesviti.bmp", DataFile("nesviti.bmp")},
            {"sviti.bmp", DataFile("sviti.bmp")},
            {"start.wav", DataFile("start.wav")}};
}
fs::path TestFile(const std::string& name) { return FolderFromEnvironment("LUMAREK_TEST_FILES") / name; }

Windows::Windows(unsigned r, BeatTimer::Clock clock)
    : program(
        std::in_place, GetModuleHandleW(nullptr), [r] { return r; }, clock),
      form1(program->MainWindow()), form2(program->AboutWindow())
{
    form1.Show(SW_SHOWNORMAL);
    WaitFor([&] { return IsWindowVisible(form1.Handle()) != FALSE; });
}

Windows::~Windows()
{
    // Destroyed before the queue is drained, so a quit message posted on the way out is dropped
    // here and does not reach the next test's loop. `form1` and `form2` must not be used after
    // this.
    program.reset();
    DispatchQueued();
}

} // namespace rig
