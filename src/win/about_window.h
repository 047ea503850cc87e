// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "form_window.h"

#include <windows.h>

#include <memory>

// The About and help window. Created once and hidden; whatever the user types
// into it stays for the rest of the run. Its close button hides it; Escape
// does nothing. Destroyed by another hand, it gives its owner back the input
// and is made again the next time it is shown.
class TForm2 : public FormWindow {
public:
    static constexpr const wchar_t* WindowClass = L"LumarekTForm2";
    static constexpr int Memo1 = 201; // the text box's control identifier

    TForm2(HINSTANCE instance, HWND owner);
    ~TForm2() override;

    // Shows it over its owner, which takes no input meanwhile, and returns
    // when it is closed. The loop it waits in dispatches the owner's ticks.
    void ShowModal();

private:
    static LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Create();
    void Layout(int dpi);
    void Close();

    struct DeleteFont {
        void operator()(HFONT font) const { DeleteObject(font); }
    };

    HINSTANCE instance_;
    HWND owner_;
    HWND memo_ = nullptr;
    std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteFont> font_;
    bool placed_ = false;
    bool modal_ = false;
};
