// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/form_design.h"

#include <windows.h>

#include <string>
#include <vector>

// The desktop's monitors, the primary one first, as the core's placement
// rules take them.
std::vector<lumarek::Screen> DesktopScreens();
// Puts a top-level window where it goes when first shown (FirstFramePlace),
// its design place scaled to its DPI.
void PlaceFirst(HWND window, const lumarek::WindowDesign& design);
// Puts a top-level window's frame at the centre of the primary monitor's
// work area, as a box.
void CentreOnScreen(HWND window);
// Moves it back onto the work area of the monitor it stands on, as far as it
// takes, once that has shrunk or moved.
void KeepOnScreen(HWND window);

// A top-level window whose messages go to a C++ object: each window class
// of the program is registered once, and every window made with it hands
// its messages to the object that made it.
class FormWindow {
public:
    HWND Handle() const { return handle_; }

    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

protected:
    FormWindow() = default;
    // The window must be gone by then: DestroyForm in the derived class's
    // destructor, while its Message can still take WM_DESTROY.
    virtual ~FormWindow() = default;
    void DestroyForm();

    // The window's background is the face colour of dialogs and buttons.
    void CreateForm(HINSTANCE instance, const wchar_t* windowClass, HICON icon, HICON smallIcon, DWORD style,
                    DWORD exStyle, const std::string& caption, HWND owner);
    // Everything the window receives, until WM_NCDESTROY.
    virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(handle_, message, wParam, lParam);
    }
    // For WM_DPICHANGED, once the new layout has sized the window: where the system suggests.
    void MoveToSuggested(LPARAM lParam);
    // Whether another hand took the shown window off the screen. Under Wine,
    // a window whose X window another X client destroyed (xdotool
    // windowclose) stays shown to the system with nothing on the screen, and
    // nothing tells it: only the property that names its X window goes.
    // Never on Windows, where no such property is set. Polled while shown.
    bool TakenOffScreen();

    HWND handle_ = nullptr;

private:
    bool xWindowSeen_ = false;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
