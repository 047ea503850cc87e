// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "dpi.h"

#include "text.h"

#include "core/form_design.h"

namespace {

// Per-monitor DPI came with Windows 10 1607; looked up, so that the program
// still starts on older systems, at the system's DPI.
template <class Function>
Function User32Function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

} // namespace

int WindowDpi(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window))
            return int(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DesignDpi;
}

void SizeClientArea(HWND window, int width, int height, int dpi)
{
    static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    const auto style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const int clientWidth = Scaled(width, dpi), clientHeight = Scaled(height, dpi);
    RECT frame{0, 0, clientWidth, clientHeight};
    if (adjustForDpi)
        adjustForDpi(&frame, style, FALSE, exStyle, UINT(dpi));
    else
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    constexpr UINT Flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, Flags);
    // The frame the system really draws may be of another DPI than asked
    // (a window manager's, or one not yet told of the change): what the
    // client area came out as is what counts.
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    if (client.right != clientWidth || client.bottom != clientHeight)
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + clientWidth - client.right,
                     outer.bottom - outer.top + clientHeight - client.bottom, Flags);
}

HFONT CreateFormFont(int dpi)
{
    return CreateFontW(-MulDiv(lumarek::FormFontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, Wide(lumarek::FormFontFamily).c_str());
}
