// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <memory>

// The About and help window. Created once and hidden; whatever the user types
// into it stays for the rest of the run. Its close button hides it; Escape
// does nothing.
class TForm2 {
public:
    static constexpr const wchar_t* WindowClass = L"LumarekTForm2";
    static constexpr int Memo1 = 201; // the text box's control identifier

    TForm2(HINSTANCE instance, HWND owner);
    ~TForm2();
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    HWND Handle() const { return handle_; }

    // Shows it over its owner, which takes no input meanwhile, and returns
    // when it is closed. The loop it waits in dispatches the owner's ticks.
    void ShowModal();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout(int dpi);
    void Close();

    struct DeleteFont {
        void operator()(HFONT font) const { DeleteObject(font); }
    };

    HWND handle_ = nullptr;
    HWND owner_;
    HWND memo_ = nullptr;
    std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteFont> font_;
    bool placed_ = false;
    bool modal_ = false;
};
