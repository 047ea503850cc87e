// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_help.h"

#include "dpi.h"
#include "text.h"

#include "core/about_text.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace {

constexpr int ClientWidth = 451;
constexpr int ClientHeight = 222;
constexpr int DesignLeft = 220;
constexpr int DesignTop = 174;
// A dialog's fixed frame, with only a close button.
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME;

std::wstring AboutText()
{
    std::string text;
    for (std::size_t line = 0; line < lumarek::AboutLines.size(); ++line)
        text.append(line ? "\r\n" : "").append(lumarek::AboutLines[line]);
    return Wide(text);
}

} // namespace

TForm2::TForm2(HINSTANCE instance, HWND owner) : owner_(owner)
{
    CreateForm(instance, WindowClass, nullptr, nullptr, FormStyle, FormExStyle, "O programu, help", owner);
    // Centred lines that wrap at the box's edge, and no scroll bars.
    memo_ = CreateWindowExW(0, WC_EDITW, AboutText().c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_CENTER,
                            0, 0, 0, 0, handle_, reinterpret_cast<HMENU>(INT_PTR(Memo1)), instance, nullptr);
    if (!memo_)
        throw std::runtime_error("Cannot create the About window");
    SetWindowSubclass(memo_, &TForm2::MemoProcedure, 0, 0);
    Layout(WindowDpi(handle_));
}

TForm2::~TForm2()
{
    DestroyForm();
}

void TForm2::Layout(int dpi)
{
    font_.reset(CreateFormFont(dpi));
    SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    // With no scroll bars, all sixteen lines must fit: the longest one needs
    // nearly the whole width, so the box keeps only a pixel of margin.
    SendMessageW(memo_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(Scaled(1, dpi), Scaled(1, dpi)));
    SetWindowPos(memo_, nullptr, 0, 0, Scaled(ClientWidth, dpi), Scaled(ClientHeight, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SizeClientArea(handle_, ClientWidth, ClientHeight, dpi);
}

void TForm2::ShowModal()
{
    if (modal_)
        return;
    if (!placed_) {
        placed_ = true;
        const int dpi = WindowDpi(handle_);
        SetWindowPos(handle_, nullptr, Scaled(DesignLeft, dpi), Scaled(DesignTop, dpi), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    modal_ = true;
    EnableWindow(owner_, FALSE);
    ShowWindow(handle_, SW_SHOW);
    SetFocus(memo_);
    MSG message;
    while (IsWindowVisible(handle_)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(got == 0 ? int(message.wParam) : 1); // for the main loop to end on
            Close();
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    modal_ = false;
}

void TForm2::Close()
{
    // The owner first, so that it takes the activation back.
    if (IsWindow(owner_))
        EnableWindow(owner_, TRUE);
    ShowWindow(handle_, SW_HIDE);
}

LRESULT TForm2::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(memo_);
        return 0;
    case WM_DPICHANGED:
        Layout(HIWORD(wParam));
        MoveToSuggested(lParam);
        return 0;
    default:
        break;
    }
    return Default(message, wParam, lParam);
}

// Escape in the text does not close the window: only its close button does.
LRESULT CALLBACK TForm2::MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE)
        return 0;
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(memo, &TForm2::MemoProcedure, 0);
    return DefSubclassProc(memo, message, wParam, lParam);
}
