// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "main_window.h"

#include "dpi.h"
#include "error_boundary.h"
#include "about_window.h"
#include "message_boxes.h"
#include "picture_bitmap.h"
#include "resource.h"
#include "text.h"

#include "core/button_keys.h"
#include "files/data_folder.h"
#include "sound/voice_mixer.h"

#include <commctrl.h>

#include <array>
#include <stdexcept>
#include <utility>

using namespace lumarek;

namespace {

// Control and reason share one lParam: control 4 left for reason 1 travels as 0x104. The low byte
// holds the control, so control numbers must stay below 0xFF, the value Elsewhere takes.
constexpr UINT FieldLeftMessage = WM_APP + 3; // wParam: the DelayField; lParam: FormControl | FocusReason << 8
constexpr int Elsewhere = 0xFF;               // the FormControl of a focus outside the window's controls
// Carries no parameters: the text waits in soundError_, under its lock.
constexpr UINT SoundErrorMessage = WM_APP + 4;

// The maximize box is part of the window as created; SetTitleBarButtons takes it off later.
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// The system's control for a control of the form.
struct ControlClass {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
};

// Gives the part of the style that differs by kind; CreateControls adds WS_CHILD and WS_VISIBLE.
// SS_OWNERDRAW makes the lamps and the LED arrive as WM_DRAWITEM, which DrawControl paints.
ControlClass ClassOf(const ControlDesign& design)
{
    // A static passes the mouse through unless it notifies; a hint needs it.
    const DWORD notify = design.hint.empty() ? 0 : SS_NOTIFY;
    switch (design.kind) {
    case ControlKind::PushButton: return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::Field: return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::LampBox:
    case ControlKind::Led: return {WC_STATICW, SS_OWNERDRAW | notify, 0};
    case ControlKind::Label:
    case ControlKind::Counter: return {WC_STATICW, SS_LEFT | notify, 0};
    }
    return {WC_STATICW, 0, 0};
}

// The top bit of the key's state reads as the sign, so a held key is negative. The state is the
// one that goes with the message being handled, not the keyboard at this instant.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// CharLowerW takes a single character in place of a string when the pointer's high part is zero,
// and hands it back the same way: L'P' returns as L'p'.
wchar_t Lower(wchar_t c)
{
    return wchar_t(reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(UINT_PTR(c)))));
}

// The letter after "&" in a caption, lower case; 0 when there is none.
wchar_t MnemonicOf(const std::wstring& caption)
{
    const auto amp = caption.find(L'&');
    // An "&" at the very end has no letter after it and counts as none.
    if (amp == std::wstring::npos || amp + 1 >= caption.size())
        return 0;
    return Lower(caption[amp + 1]);
}

} // namespace

TForm1::TForm1(HINSTANCE instance) : TForm1(instance, ClockSeededDigits(UtcTimeOfDayMs())) {}

// The members are built in the order the header declares them, so sound_ exists before countdown_
// takes its address, and countdown_ before delayFields_ takes its reference. Keep that order
// there.
TForm1::TForm1(HINSTANCE instance, DigitSource drawDigit, BeatTimer::Clock clock)
    : instance_(instance), countdown_(*this, std::move(drawDigit), &sound_), delayFields_(*this, countdown_)
{
    // Registers the tooltip's window class, which must be done before CreateControls makes one.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    CreateForm(instance_, WindowClass, LoadIconW(instance_, MAKEINTRESOURCEW(IDI_LUMAREK)),
               static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_LUMAREK), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)),
               FormStyle, 0, std::string(MainWindowDesign.title), nullptr);
    // The controls come before Layout, which finds each by its identifier. timer_ is still null
    // through both, which is why Message tests it.
    CreateControls();
    Layout(WindowDpi(handle_));
    timer_ = std::make_unique<BeatTimer>(
        handle_, [this] { ReportingErrors(handle_, [this] { Tick(); }); }, clock);
    // Told on the sound's own thread; the box comes on ours, once the handler
    // running now is done.
    sound_.SetErrorReport([window = handle_, error = soundError_](const std::string& text) {
        {
            const std::lock_guard held(error->lock);
            // The first failure is kept until its box is due; later ones are dropped without
            // another message. The lambda holds the window handle and a share of the SoundError,
            // not the form itself, so the record lives as long as the lambda does.
            if (!error->text.empty())
                return;
            error->text = text;
        }
        // Posted after the lock is released, so the window's thread does not find it held when it
        // comes for the text.
        PostMessageW(window, SoundErrorMessage, 0, 0);
    });
    // Gives Show and the first activation a control to focus before the user has chosen one.
    savedFocus_ = Control(TabOrder.front());
    // Last, because the operations the form offers to start-up, such as ShowLampPicture and
    // SetTimerEnabled, need the controls and the timer made above.
    ReportingErrors(handle_, [this] { StartUp(*this, *this, *this, countdown_).NactiObrazky(); });
}

TForm1::~TForm1()
{
    // The window goes first, while timer_ is still there for WM_DESTROY to stop. The timer is then
    // dropped by hand: members are destroyed in reverse order, so countdown_ would otherwise be
    // gone before the timer whose callback uses it.
    DestroyForm();
    timer_.reset();
}

void TForm1::CreateControls()
{
    // Made in the form's order, which puts the ones in tab order first.
    for (const ControlDesign& design : FormControls) {
        const ControlClass kind = ClassOf(design);
        // Made with no size; Layout places it. The identifier given here is what Control and
        // FormControlOf later go by.
        const HWND control = CreateWindowExW(kind.exStyle, kind.windowClass, Wide(design.text).c_str(),
                                             WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, handle_,
                                             reinterpret_cast<HMENU>(INT_PTR(IdOf(design.control))), instance_,
                                             nullptr);
        if (!control)
            throw std::runtime_error("Cannot create the window's controls");
        // The form's address travels as the subclass's reference data, and ControlProcedure casts
        // it back.
        SetWindowSubclass(control, &TForm1::ControlProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    }

    // Hints only for the four controls that have one.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr, instance_,
                               nullptr);
    for (const ControlDesign& design : FormControls) {
        if (design.hint.empty())
            continue;
        // lpszText takes a writable buffer, so the hint is held in a local string until the
        // message below has returned.
        std::wstring hint = Wide(design.hint);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // uId is a window handle rather than a number, and the tooltip watches that control's
        // mouse messages by itself, so nothing has to be relayed to it.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = handle_;
        tool.uId = reinterpret_cast<UINT_PTR>(Control(design.control));
        tool.lpszText = hint.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The access keys are underlined and the focus is shown from the start,
    // not only once the keyboard has been used.
    SendMessageW(handle_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
}

void TForm1::Layout(int dpi)
{
    // Set before the loop, since FitLabel scales by it, as does DrawControl at the next paint.
    dpi_ = dpi;
    font_.reset(CreateFormFont(dpi));
    for (const ControlDesign& design : FormControls) {
        const HWND control = Control(design.control);
        const ScreenRect& place = design.place;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        SetWindowPos(control, nullptr, Scaled(place.left, dpi), Scaled(place.top, dpi), Scaled(place.width, dpi),
                     Scaled(place.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        // After SetWindowPos, because the fitted size replaces the design size just given.
        if (design.kind == ControlKind::Label || design.kind == ControlKind::Counter)
            FitLabel(design.control);
    }
    SizeClientArea(handle_, MainWindowDesign.client.width, MainWindowDesign.client.height, dpi);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Measures the label's present text in the form's font and resizes the label from its top-left
// corner. It must run again whenever the text or the font changes, as SetCounterText and Layout
// see to.
void TForm1::FitLabel(FormControl control)
{
    const ControlDesign& design = DesignOf(control);
    const HWND label = Control(control);
    const std::wstring text = WindowText(label);
    const HDC dc = GetDC(label);
    // A fresh device context carries the system's default font, so the form's own is selected for
    // measuring and the old one put back before release.
    const HGDIOBJ old = SelectObject(dc, font_.get());
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    const DesignSize size = FittedLabelSize(design.kind,
                                            {Scaled(design.place.width, dpi_), Scaled(design.place.height, dpi_)},
                                            {int(extent.cx), int(extent.cy)});
    SetWindowPos(label, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

void TForm1::Show(int showCommand)
{
    // Placed while still hidden, so that it does not appear elsewhere and jump.
    PlaceFirst(handle_, MainWindowDesign);
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
    SetFocus(savedFocus_);
}

void TForm1::Button1Click()
{
    // Until SetAboutWindow has been called, a click does nothing. ShowModal returns once the
    // window is closed; its loop dispatches this form's messages meanwhile, so Message is entered
    // again while this call waits.
    if (about_)
        about_->ShowModal();
}

void TForm1::ZrusObrazky()
{
    // DrawControl copes with the empty handles: a lamp painted after this shows just the
    // background.
    UnlitBitmap.reset();
    LitBitmap.reset();
}

LRESULT TForm1::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BeatTimer::TickMessage:
        if (timer_)
            timer_->TickArrived(wParam);
        return 0;
    case WM_COMMAND:
        // Other notifications, such as the EN_CHANGE an edit sends when its text changes, end here
        // unused.
        if (HIWORD(wParam) == BN_CLICKED)
            Command(LOWORD(wParam));
        return 0;
    case FieldLeftMessage:
        ReportingErrors(handle_, [&] {
            // Undoes the packing of FieldMessage: 0x104 gives control 4 and reason 1. Elsewhere
            // becomes an empty FocusTarget.
            const int target = int(lParam & 0xFF);
            delayFields_.FieldLeft(DelayField(wParam), target == Elsewhere ? FocusTarget() : FormControl(target),
                                   FocusReason(lParam >> 8));
        });
        return 0;
    case SoundErrorMessage: {
        std::string text;
        {
            // The text is taken and emptied under the lock, which lets the next failure be
            // recorded. The box opens after the lock is released, so the sound's thread does not
            // wait for the user.
            const std::lock_guard held(soundError_->lock);
            text = std::exchange(soundError_->text, {});
        }
        if (!text.empty())
            ShowErrorBox(text);
        return 0;
    }
    case WM_DRAWITEM: DrawControl(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_ACTIVATE:
        // The window keeps its focused control while another window is active.
        if (LOWORD(wParam) == WA_INACTIVE) {
            // Saved only when the focus is on a control inside this form.
            if (const HWND focus = GetFocus(); focus && IsChild(handle_, focus))
                savedFocus_ = focus;
        } else if (savedFocus_ && !HIWORD(wParam)) {
            // HIWORD is nonzero while the window is minimised; the focus is then left alone.
            SetFocus(savedFocus_);
        }
        return 0;
    case WM_SETFOCUS:
        // When the form itself gets the focus, it hands it on to the control that had it last.
        if (savedFocus_)
            SetFocus(savedFocus_);
        return 0;
    case WM_SYSCHAR:
        // Reached when the form itself has the focus; a focused control tries the same in
        // ControlMessage. An unmatched letter goes on to Default, which keeps combinations such as
        // Alt+Space working.
        if (Mnemonic(wchar_t(wParam)))
            return 0;
        break;
    case WM_DPICHANGED:
        // Resized for the new dpi first, then moved, and checked against the screen last, when
        // size and place are both settled.
        Layout(HIWORD(wParam));
        MoveToSuggested(lParam);
        KeepOnScreen(handle_);
        return 0;
    // The screen shrank or its work area changed: the window cannot be made
    // smaller, so it is kept on the work area, as at start-up.
    case WM_DISPLAYCHANGE: KeepOnScreen(handle_); return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA)
            KeepOnScreen(handle_);
        return 0;
    case WM_DESTROY:
        // The timer stops before the pictures go, and the posted quit ends the message loop.
        if (timer_)
            timer_->stop();
        ZrusObrazky();
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return Default(message, wParam, lParam);
}

void TForm1::Command(int id)
{
    ReportingErrors(handle_, [&] {
        switch (id) {
        case IdOf(FormControl::StartStopButton): StartStop(); break;
        case IdOf(FormControl::PausaButton): Paused(); break;
        case IdOf(FormControl::Button1): Button1Click(); break;
        default: break;
        }
    });
}

// A click as the window system makes one, without moving the focus.
void TForm1::Click(FormControl button)
{
    // Sent, not posted: it passes through Message and Command, and the handler has finished when
    // Click returns.
    SendMessageW(handle_, WM_COMMAND, MAKEWPARAM(IdOf(button), BN_CLICKED), reinterpret_cast<LPARAM>(Control(button)));
}

LRESULT CALLBACK TForm1::ControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR form)
{
    LRESULT result = 0;
    // The form sees each message before the control does; true means it is dealt with and the
    // control does not get it.
    if (reinterpret_cast<TForm1*>(form)->ControlMessage(control, message, wParam, result))
        return result;
    // The last message a window gets, so the subclass is taken off here.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(control, &TForm1::ControlProcedure, 0);
    return DefSubclassProc(control, message, wParam, lParam);
}

// Tab and the access keys are handled alike for every control; what remains is shared out to
// FieldMessage or ButtonKey. Labels, lamps and the LED keep their default behaviour.
bool TForm1::ControlMessage(HWND control, UINT message, WPARAM wParam, LRESULT& result)
{
    result = 0;
    if (message == WM_KEYDOWN && wParam == VK_TAB) {
        MoveFocusInTabOrder(control, KeyHeld(VK_SHIFT));
        return true;
    }
    // The same key press also arrives as a character; the focus has moved already, so it is
    // swallowed.
    if (message == WM_CHAR && wParam == L'\t')
        return true;
    if (message == WM_SYSCHAR && Mnemonic(wchar_t(wParam)))
        return true;
    const FocusTarget which = FormControlOf(control);
    if (!which)
        return false;
    if (const auto field = FieldOf(*which))
        return FieldMessage(*field, message, wParam);
    if (DesignOf(*which).kind == ControlKind::PushButton)
        return ButtonKey(control, message, wParam);
    return false;
}

// Turns a key message into a ButtonKeyPress and carries out what ActionOfButtonKey decides. True
// keeps the message from the button, false lets it through.
bool TForm1::ButtonKey(HWND button, UINT message, WPARAM wParam)
{
    ButtonKeyPress press;
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focused button is the one Enter presses, and looks it.
        SendMessageW(button, BM_SETSTYLE, message == WM_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Other keys go to the button itself, so Space still presses it in the system's way.
        if (wParam != VK_RETURN)
            return false;
        press.key = ButtonKeyPress::Key::Enter;
        press.alt = message == WM_SYSKEYDOWN;
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (wParam == L'\r' || wParam == L'\n')
            return true; // taken as Enter above
        // Leaves 0x21 to 0x7E, so the cast to char below loses nothing: 'p' (0x70) passes, while a
        // space or an accented letter stays with the button.
        if (message == WM_SYSCHAR || wParam <= L' ' || wParam >= 0x7F)
            return false;
        press.key = ButtonKeyPress::Key::Character;
        press.character = char(wParam);
        break;
    default: return false;
    }
    press.shift = KeyHeld(VK_SHIFT);
    press.control = KeyHeld(VK_CONTROL);
    // Alt known from WM_SYSKEYDOWN is kept, whatever the key state says.
    press.alt = press.alt || KeyHeld(VK_MENU);
    switch (ActionOfButtonKey(press)) {
    case ButtonKeyAction::ClickStartStop: Click(FormControl::StartStopButton); return true;
    case ButtonKeyAction::ClickPausa: Click(FormControl::PausaButton); return true;
    // Has a value here: ControlMessage calls ButtonKey only after FormControlOf has recognised the
    // control.
    case ButtonKeyAction::ClickFocusedButton: Click(*FormControlOf(button)); return true;
    case ButtonKeyAction::Ignore: return true;
    case ButtonKeyAction::LeaveToControl: return false;
    }
    return false;
}

bool TForm1::FieldMessage(DelayField field, UINT message, WPARAM wParam)
{
    switch (message) {
    // Entering is told as it comes; leaving, which may run a handler, once
    // the change is complete: a box shown from within the window system's
    // own change would see it half done.
    case WM_SETFOCUS: delayFields_.FieldEntered(field); return false;
    case WM_KILLFOCUS: {
        // The window that gets the focus, or null when none does.
        const HWND next = reinterpret_cast<HWND>(wParam);
        const FocusTarget target = FormControlOf(next);
        // Read now, not when the posted message arrives: MoveFocus sets movingFocus_ back as soon
        // as SetFocus returns.
        const FocusReason reason = target ? movingFocus_ : FocusReason::OtherWindow;
        const int to = target ? int(*target) : Elsewhere;
        PostMessageW(handle_, FieldLeftMessage, WPARAM(field), LPARAM(to | int(reason) << 8));
        return false;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool taken = false;
        ReportingErrors(handle_, [&] { taken = delayFields_.FieldKey(field, int(wParam)); });
        return taken;
    }
    case WM_CHAR:
    case WM_SYSCHAR: return wParam == L'\r' || wParam == L'\n'; // no beep for the Enter taken above
    default: return false;
    }
}

bool TForm1::Mnemonic(wchar_t character)
{
    // Both sides are lower-cased, so Shift makes no difference. The captions are read from the
    // windows, so the letter follows a caption changed by SetStartStopCaption. The first enabled
    // button that matches wins.
    const wchar_t key = Lower(character);
    for (const ControlDesign& design : FormControls) {
        const HWND control = Control(design.control);
        if (design.kind == ControlKind::PushButton && MnemonicOf(WindowText(control)) == key
            && IsWindowEnabled(control)) {
            Click(design.control);
            return true;
        }
    }
    return false;
}

void TForm1::MoveFocusInTabOrder(HWND from, bool backwards)
{
    const int count = int(TabOrder.size());
    int at = 0;
    while (at < count && Control(TabOrder[std::size_t(at)]) != from)
        ++at;
    // Goes once round, passing over disabled and hidden controls. The last step comes back to the
    // starting control, so the search ends even when no other can take the focus.
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count: with seven
        // stops, going back from 0 gives -1, then 6.
        const int next = ((backwards ? at - step : at + step) % count + count) % count;
        const HWND control = Control(TabOrder[std::size_t(next)]);
        if (IsWindowEnabled(control) && IsWindowVisible(control)) {
            MoveFocus(control, FocusReason::Keyboard);
            // Entering a field by keyboard selects its text, so that typing replaces it.
            if (DesignOf(TabOrder[std::size_t(next)]).kind == ControlKind::Field)
                SendMessageW(control, EM_SETSEL, 0, -1);
            return;
        }
    }
}

void TForm1::MoveFocus(HWND to, FocusReason reason)
{
    // SetFocus sends WM_KILLFOCUS before it returns, so FieldMessage reads this reason during the
    // call.
    movingFocus_ = reason;
    SetFocus(to);
    movingFocus_ = FocusReason::Mouse; // what moves the focus without us
}

FocusTarget TForm1::FormControlOf(HWND control) const
{
    if (!control || GetParent(control) != handle_)
        return std::nullopt;
    // Identifier 101 gives control 0; one outside the form's range gives no control.
    const int at = GetDlgCtrlID(control) - FirstControlId;
    if (at < 0 || at >= FormControlCount)
        return std::nullopt;
    return FormControl(at);
}

void TForm1::DrawControl(const DRAWITEMSTRUCT& item)
{
    const HDC dc = item.hDC;
    const RECT& box = item.rcItem;
    // Clears the whole box first, which is why the repaints elsewhere ask for no erasing.
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    if (item.CtlID == UINT(IdOf(FormControl::Shape1))) {
        // Colour's number is used directly as a COLORREF, so the two must keep the same byte
        // order.
        const HBRUSH fill = CreateSolidBrush(COLORREF(ledShown_));
        const HGDIOBJ oldBrush = SelectObject(dc, fill);
        const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        // A brush still selected in a device context must not be deleted, so the old objects go
        // back first.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(fill);
        return;
    }
    // A lamp: its picture at its own size from the top-left corner, clipped.
    const int lamp = int(item.CtlID) - IdOf(FormControl::Image1) + 1;
    // The range is tested first because LampShown indexes its array without a check. The box of
    // Image1 is lamp 1, the next identifier lamp 2.
    const std::optional<LampPicture> shown = lamp >= 1 && lamp <= LampCount ? LampShown(lamp) : std::nullopt;
    if (!shown)
        return;
    const HBITMAP picture = *shown == LampPicture::Lit ? LitBitmap.get() : UnlitBitmap.get();
    BITMAP size;
    if (!picture || !GetObjectW(picture, sizeof size, &size))
        return;
    const HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, picture);
    if (dpi_ == DesignDpi)
        BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    else
        StretchBlt(dc, 0, 0, Scaled(size.bmWidth, dpi_), Scaled(size.bmHeight, dpi_), source, 0, 0, size.bmWidth,
                   size.bmHeight, SRCCOPY);
    // Frees the bitmap from the temporary context; the form still owns it and uses it for the next
    // paint.
    SelectObject(source, old);
    DeleteDC(source);
}

HWND TForm1::FieldEdit(DelayField field) const { return Control(ControlOf(field)); }

// WindowOps

void TForm1::ShowLampPicture(int lamp, LampPicture picture)
{
    // Lamps count from 1: lamp 3 is entry 2 of the array and the control two after Image1. The
    // picture is recorded here and drawn when WM_DRAWITEM comes.
    lampsShown_[std::size_t(lamp - 1)] = picture;
    InvalidateRect(Control(FormControl(int(FormControl::Image1) + lamp - 1)), nullptr, FALSE);
}

void TForm1::SetLedColour(Colour colour)
{
    // An unchanged colour causes no repaint.
    if (colour == ledShown_)
        return;
    ledShown_ = colour;
    InvalidateRect(Control(FormControl::Shape1), nullptr, FALSE);
}

void TForm1::SetCounterText(const std::string& text)
{
    // The text goes first, since FitLabel reads it back from the label.
    SetWindowTextW(Control(FormControl::Label1), Wide(text).c_str());
    FitLabel(FormControl::Label1);
}

// Valid once the constructor has made timer_; there is no test for null here.
const lumarek::BeatSchedule& TForm1::Beat() const { return timer_->Schedule(); }

void TForm1::SetStartStopCaption(const std::string& caption)
{
    SetWindowTextW(Control(FormControl::StartStopButton), Wide(caption).c_str());
}

void TForm1::SetTimerEnabled(bool enabled)
{
    // Enabling a timer that already runs leaves it undisturbed rather than starting it again.
    if (!timer_ || enabled == timer_->isActive())
        return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

// The :: is needed to reach the free function, which this member's name hides.
void TForm1::ShowErrorBox(const std::string& text) { ::ShowErrorBox(handle_, text); }

// DelayFieldsHost

std::string TForm1::FieldText(DelayField field) const { return Utf8(WindowText(FieldEdit(field))); }

void TForm1::SetFieldText(DelayField field, const std::string& text)
{
    SetWindowTextW(FieldEdit(field), Wide(text).c_str());
}

void TForm1::ShowFieldMessage(const std::string& text) { ShowMessage(handle_, text); }

// The reason lets DelayFields tell this move from one made by the user's mouse or keyboard.
void TForm1::FocusStartStop() { MoveFocus(Control(FormControl::StartStopButton), FocusReason::Program); }

// StartUpHost

void TForm1::SetTitleBarButtons()
{
    SetWindowLongPtrW(handle_, GWL_STYLE,
                      GetWindowLongPtrW(handle_, GWL_STYLE) & ~LONG_PTR(WS_MAXIMIZEBOX | WS_THICKFRAME));
    // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it work the
    // frame out again.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// An empty result means success; otherwise it is the error's text. If loading throws, reset is not
// reached and the earlier bitmap stays.
std::string TForm1::LoadPicture(LampPicture picture, const std::string& fileName)
{
    Bitmap& bitmap = picture == LampPicture::Lit ? LitBitmap : UnlitBitmap;
    try {
        bitmap.reset(LoadBitmapFile(DataFilePath(fileName)));
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

std::string TForm1::OpenSound(const std::string& fileName) { return sound_.Open(DataFilePath(fileName)); }
