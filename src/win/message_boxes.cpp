// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "message_boxes.h"

#include "text.h"

#include "core/error_text.h"
#include "core/placement.h"

namespace {

HHOOK centringHook = nullptr;

// A message box places itself; it is moved to the centre when it is first
// activated, once its size is known.
LRESULT CALLBACK CentreBoxWhenActivated(int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = centringHook;
    if (code == HCBT_ACTIVATE) {
        CentreOnScreen(reinterpret_cast<HWND>(wParam));
        UnhookWindowsHookEx(hook);
        centringHook = nullptr;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

void RunBox(HWND owner, const std::string& text, UINT icon)
{
    const std::wstring caption = Wide(lumarek::ApplicationTitle);
    if (!centringHook)
        centringHook = SetWindowsHookExW(WH_CBT, CentreBoxWhenActivated, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, Wide(text).c_str(), caption.c_str(), MB_OK | icon);
    if (centringHook) { // the box never came up
        UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
}

} // namespace

void ShowErrorBox(HWND owner, const std::string& text)
{
    RunBox(owner, lumarek::ErrorBoxText(text), MB_ICONERROR);
}

void ShowMessage(HWND owner, const std::string& text)
{
    RunBox(owner, text, 0);
}

namespace {

lumarek::ScreenRect WorkAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

lumarek::ScreenRect FrameOf(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

void MoveFrame(HWND window, const lumarek::ScreenRect& to)
{
    SetWindowPos(window, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void CentreOnScreen(HWND window)
{
    const lumarek::ScreenRect frame = FrameOf(window);
    MoveFrame(window, lumarek::CentredIn(WorkAreaOf(window), frame.width, frame.height));
}

void KeepOnScreen(HWND window)
{
    const lumarek::ScreenRect frame = FrameOf(window);
    const lumarek::ScreenRect kept = lumarek::KeptIn(WorkAreaOf(window), frame);
    if (kept.left != frame.left || kept.top != frame.top)
        MoveFrame(window, kept);
}
