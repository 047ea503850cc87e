// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "form_window.h"

#include "dpi.h"
#include "text.h"

#include <stdexcept>

using lumarek::ScreenRect;

namespace {

// Right and bottom are turned into a width and height: edges 100 and 500 give a width of 400.
ScreenRect RectOf(const RECT& rect) { return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }

// Callback of EnumDisplayMonitors, run before that call returns, so `screens` can point to a local
// vector of DesktopScreens.
BOOL CALLBACK AddScreen(HMONITOR monitor, HDC, LPRECT, LPARAM screens)
{
    MONITORINFO info{};
    // GetMonitorInfoW tells the structure's version from its size and fails if it is not set.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        auto& list = *reinterpret_cast<std::vector<lumarek::Screen>*>(screens);
        const lumarek::Screen screen{RectOf(info.rcMonitor), RectOf(info.rcWork)};
        // Monitors come in no promised order. With A, B and C, where B is the primary, the list
        // ends as B, A, C.
        list.insert(info.dwFlags & MONITORINFOF_PRIMARY ? list.begin() : list.end(), screen);
    }
    // TRUE goes on to the next monitor, so one that could not be read is left out without ending
    // the list.
    return TRUE;
}

ScreenRect FrameOf(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    return RectOf(frame);
}

// Moves the window without resizing it: the frame's present size goes into the rule, and the given
// left and top are the wished place. With no monitor to read, the window stays where it is.
void Place(HWND window, lumarek::FirstPlace rule, int left, int top)
{
    const std::vector<lumarek::Screen> screens = DesktopScreens();
    if (screens.empty())
        return;
    const ScreenRect frame = FrameOf(window);
    const ScreenRect placed = lumarek::FirstFramePlace(rule, screens, {left, top, frame.width, frame.height});
    SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

std::vector<lumarek::Screen> DesktopScreens()
{
    std::vector<lumarek::Screen> screens;
    EnumDisplayMonitors(nullptr, nullptr, &AddScreen, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

void PlaceFirst(HWND window, const lumarek::WindowDesign& design)
{
    const int dpi = WindowDpi(window);
    Place(window, design.firstPlace, Scaled(design.left, dpi), Scaled(design.top, dpi));
}

void CentreOnScreen(HWND window) { Place(window, lumarek::FirstPlace::Centred, 0, 0); }

void KeepOnScreen(HWND window)
{
    const std::vector<lumarek::Screen> screens = DesktopScreens();
    if (screens.empty())
        return;
    const ScreenRect frame = FrameOf(window);
    const ScreenRect kept = lumarek::KeptOnScreens(screens, frame);
    // A window already in its place gets no call, and so no move messages.
    if (kept.left != frame.left || kept.top != frame.top)
        SetWindowPos(window, nullptr, kept.left, kept.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::DestroyForm()
{
    // A second call does nothing, because Procedure has cleared `handle_` at WM_NCDESTROY.
    if (handle_ && IsWindow(handle_))
        DestroyWindow(handle_);
}

void FormWindow::CreateForm(HINSTANCE instance, const wchar_t* windowClass, HICON icon, HICON smallIcon, DWORD style,
                            DWORD exStyle, const std::string& caption, HWND owner)
{
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    // A class that is already registered is used as it stands, so the icons passed with a later
    // window of the same class have no effect.
    if (!GetClassInfoExW(instance, windowClass, &form)) {
        form.lpfnWndProc = &FormWindow::Procedure;
        form.hInstance = instance;
        form.hIcon = icon;
        form.hIconSm = smallIcon;
        form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        // A class brush may be a system colour index plus one; the one added keeps index 0 apart
        // from a null brush.
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = windowClass;
        if (!RegisterClassExW(&form))
            throw std::runtime_error("Cannot register the window class");
    }
    // A window made anew by the same object must not inherit what TakenOffScreen saw of the last
    // one.
    xWindowSeen_ = false;
    // The size is the layout's, once the window knows its monitor's DPI.
    if (!CreateWindowExW(exStyle, windowClass, Wide(caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner,
                         nullptr, instance, this))
        throw std::runtime_error("Cannot create the window \"" + caption + "\"");
}

// Takes the left and top of the suggested rectangle and ignores its size, which would undo the one
// the layout has set.
void FormWindow::MoveToSuggested(LPARAM lParam)
{
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(handle_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FormWindow::TakenOffScreen()
{
    // Set by Wine's X11 driver while the window has an X window.
    static constexpr const wchar_t* XWindowProperty = L"__wine_x11_whole_window";
    if (!handle_ || !IsWindowVisible(handle_))
        return false;
    const bool hasXWindow = GetPropW(handle_, XWindowProperty) != nullptr;
    // Absence counts only after presence. Polls that find no, yes, no return false, false, true; a
    // window that never had the property stays at false.
    xWindowSeen_ = xWindowSeen_ || hasXWindow;
    return xWindowSeen_ && !hasXWindow;
}

LRESULT CALLBACK FormWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object's pointer arrives with WM_NCCREATE and is kept in the window's user data.
    // `handle_` is set here, not from CreateWindowExW's result, because Message and Default
    // already need it while that call is running.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when no object is
    // known yet.
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = form->Message(message, wParam, lParam);
    // The link is cut after Message has handled WM_NCDESTROY, since Default still needs `handle_`
    // for it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
    }
    return result;
}
