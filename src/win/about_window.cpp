// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "about_window.h"

#include "dpi.h"
#include "text.h"

#include "core/about_text.h"
#include "core/form_design.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace {

using lumarek::AboutWindowDesign;
// A dialog's fixed frame, with only a close button.
constexpr DWORD FormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD FormExStyle = WS_EX_DLGMODALFRAME;
// While it is shown: whether it still is on the screen.
constexpr UINT_PTR ScreenCheckTimer = 1;
constexpr UINT ScreenCheckMs = 250;

std::wstring AboutText()
{
    std::string text;
    for (std::size_t line = 0; line < lumarek::AboutLines.size(); ++line)
        text.append(line ? "\r\n" : "").append(lumarek::AboutLines[line]);
    return Wide(text);
}

// A paste (Ctrl+V, Shift+Insert, the context menu) puts in what fits under
// the limit, as on Linux: the system's own text box refuses a paste past
// its limit whole (Wine's, one at the limit too).
void PasteWhatFits(HWND memo)
{
    if (GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY || !OpenClipboard(memo))
        return;
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::size_t room = lumarek::PasteRoom(std::size_t(GetWindowTextLengthW(memo)), end - start, text.size());
    // Never in the middle of a character.
    if (room > 0 && room < text.size() && IS_HIGH_SURROGATE(text[room - 1]))
        --room;
    text.resize(room);
    SendMessageW(memo, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

TForm2::TForm2(HINSTANCE instance, HWND owner) : instance_(instance), owner_(owner) { Create(); }

void TForm2::Create()
{
    CreateForm(instance_, WindowClass, nullptr, nullptr, FormStyle, FormExStyle, std::string(AboutWindowDesign.title),
               owner_);
    // Centred lines that wrap at the box's edge, and no scroll bars. It
    // scrolls to the caret, as the Linux one does: without that, the system's
    // box refuses text past its last visible line, and Wine's trims a paste
    // one character at a time until it fits (ten seconds for a few thousand).
    memo_ = CreateWindowExW(0, WC_EDITW, AboutText().c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_CENTER | ES_AUTOVSCROLL, 0, 0, 0, 0,
                            handle_, reinterpret_cast<HMENU>(INT_PTR(Memo1)), instance_, nullptr);
    if (!memo_)
        throw std::runtime_error("Cannot create the About window");
    SetWindowSubclass(memo_, &TForm2::MemoProcedure, 0, 0);
    Layout(WindowDpi(handle_));
}

TForm2::~TForm2() { DestroyForm(); }

void TForm2::Layout(int dpi)
{
    font_.reset(CreateFormFont(dpi));
    SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    // With no scroll bars, all sixteen lines must fit: the longest one needs
    // nearly the whole width, so the box keeps only a pixel of margin.
    SendMessageW(memo_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(Scaled(1, dpi), Scaled(1, dpi)));
    const lumarek::DesignSize client = AboutWindowDesign.client;
    SetWindowPos(memo_, nullptr, 0, 0, Scaled(client.width, dpi), Scaled(client.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SizeClientArea(handle_, client.width, client.height, dpi);
}

void TForm2::ShowModal()
{
    if (modal_)
        return;
    // Destroyed by another hand since: made again, as at start-up.
    if (!handle_) {
        Create();
        placed_ = false;
    }
    if (!placed_) {
        placed_ = true;
        PlaceFirst(handle_, AboutWindowDesign);
    }
    modal_ = true;
    EnableWindow(owner_, FALSE);
    ShowWindow(handle_, SW_SHOW);
    SetFocus(memo_);
    TakenOffScreen(); // notes its X window, if it has one, before anyone can take it
    SetTimer(handle_, ScreenCheckTimer, ScreenCheckMs, nullptr);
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
    KillTimer(handle_, ScreenCheckTimer);
    ShowWindow(handle_, SW_HIDE);
}

LRESULT TForm2::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: Close(); return 0;
    case WM_TIMER:
        // Taken off the screen by another hand (under Wine, its X window
        // destroyed): gone for good, as if destroyed here.
        if (wParam == ScreenCheckTimer && TakenOffScreen())
            DestroyWindow(handle_);
        return 0;
    case WM_DESTROY:
        // Destroyed without being closed (by another program, say): the
        // owner must not be left disabled with no window that answers.
        if (IsWindow(owner_))
            EnableWindow(owner_, TRUE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(memo_);
        return 0;
    case WM_DPICHANGED:
        Layout(HIWORD(wParam));
        MoveToSuggested(lParam);
        return 0;
    default: break;
    }
    return Default(message, wParam, lParam);
}

// Escape in the text does not close the window: only its close button does.
LRESULT CALLBACK TForm2::MemoProcedure(HWND memo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE)
        return 0;
    if (message == WM_PASTE) {
        PasteWhatFits(memo);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(memo, &TForm2::MemoProcedure, 0);
    return DefSubclassProc(memo, message, wParam, lParam);
}
