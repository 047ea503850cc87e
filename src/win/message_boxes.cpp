// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "message_boxes.h"

#include "form_window.h"
#include "text.h"

#include "core/error_text.h"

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

void ShowErrorBox(HWND owner, const std::string& text) { RunBox(owner, lumarek::ErrorBoxText(text), MB_ICONERROR); }

void ShowMessage(HWND owner, const std::string& text) { RunBox(owner, text, 0); }
