// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// How the pieces fit: TForm1 is the start light's window on Windows, on the
// system's own controls. The rules live in core: the countdown (Sequencer),
// the delay fields (DelayFields), start-up (StartUp) and the keys on the
// buttons (ActionOfButtonKey). TForm1 binds their operations to the controls,
// turns the window system's focus, key and timer messages into theirs, and
// owns the sound and the 500 ms Timer (BeatTimer). TForm2 is the About
// window that "?" opens. The Linux window (src/qt) binds the same core.
//
// Names that the program's design gives (TForm1, NactiObrazky, Button1,
// Image1, ...) are kept as they are, so that they can be looked up there.

#include "beat_timer.h"
#include "form_window.h"

#include "core/delay_fields.h"
#include "core/form_design.h"
#include "core/sequencer.h"
#include "core/start_up.h"
#include "core/window_ops.h"
#include "sound/windows_sound.h"

#include <windows.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TForm2;

// The controls' identifiers: the form's controls (lumarek::FormControl) in
// their order, from 101. GetDlgItem(form, id) finds them.
constexpr int FirstControlId = 101;
constexpr int IdOf(lumarek::FormControl control) { return FirstControlId + int(control); }

class TForm1 : public FormWindow,
               private lumarek::WindowOps,
               private lumarek::DelayFieldsHost,
               private lumarek::StartUpHost {
public:
    static constexpr const wchar_t* WindowClass = L"LumarekTForm1";

    explicit TForm1(HINSTANCE instance);
    // Tests pass the draw of r and the kind of timer; the program seeds the
    // draw from the clock and takes the best timer there is.
    TForm1(HINSTANCE instance, lumarek::DigitSource drawDigit,
           BeatTimer::Clock clock = BeatTimer::Clock::HighResolution);
    ~TForm1() override;
    void SetAboutWindow(TForm2* about) { about_ = about; }
    // Shown at the centre of the screen, the focus on Start/Stop.
    void Show(int showCommand);

    lumarek::Sequencer& Countdown() { return countdown_; }
    const BeatTimer& Timer() const { return *timer_; }
    lumarek::WindowsSound& MediaPlayer() { return sound_; }
    // What the lamps and the LED were last told to show, as they are painted.
    std::optional<lumarek::LampPicture> LampShown(int lamp) const { return lampsShown_[std::size_t(lamp - 1)]; }
    lumarek::Colour LedShown() const { return ledShown_; }

    // Handlers, as the controls are bound to them: the countdown's own.
    void StartStop() { countdown_.StartStop(); }
    void Paused() { countdown_.PauseCounting(); }
    void Tick() { countdown_.Tick(); }
    void Button1Click();
    void ZrusObrazky();

private:
    static LRESULT CALLBACK ControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                             DWORD_PTR form);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ControlMessage(HWND control, UINT message, WPARAM wParam, LRESULT& result);
    bool ButtonKey(HWND button, UINT message, WPARAM wParam);
    bool FieldMessage(lumarek::DelayField field, UINT message, WPARAM wParam);
    bool Mnemonic(wchar_t character);
    void MoveFocusInTabOrder(HWND from, bool backwards);
    void MoveFocus(HWND to, lumarek::FocusReason reason);
    void Click(lumarek::FormControl button);
    void Command(int id);

    void CreateControls();
    void Layout(int dpi);
    void FitLabel(lumarek::FormControl label);
    void DrawControl(const DRAWITEMSTRUCT& item);
    lumarek::FocusTarget FormControlOf(HWND control) const;
    HWND Control(lumarek::FormControl control) const { return GetDlgItem(handle_, IdOf(control)); }
    HWND FieldEdit(lumarek::DelayField field) const;

    // WindowOps
    void ShowLampPicture(int lamp, lumarek::LampPicture picture) override;
    void SetLedColour(lumarek::Colour colour) override;
    void SetCounterText(const std::string& text) override;
    void SetStartStopCaption(const std::string& caption) override;
    void SetTimerEnabled(bool enabled) override;
    const lumarek::BeatSchedule& Beat() const override;
    void ShowErrorBox(const std::string& text) override;

    // DelayFieldsHost
    std::string FieldText(lumarek::DelayField field) const override;
    void SetFieldText(lumarek::DelayField field, const std::string& text) override;
    void ShowFieldMessage(const std::string& text) override;
    void FocusStartStop() override;

    // StartUpHost
    void SetTitleBarButtons() override;
    std::string LoadPicture(lumarek::LampPicture picture, const std::string& fileName) override;
    std::string OpenSound(const std::string& fileName) override;

    struct DeleteGdiObject {
        void operator()(void* object) const { DeleteObject(object); }
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteGdiObject>;
    using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;

    HINSTANCE instance_;
    HWND tooltip_ = nullptr;
    HWND savedFocus_ = nullptr;
    int dpi_ = 96;
    Font font_;
    Bitmap UnlitBitmap;
    Bitmap LitBitmap;
    std::array<std::optional<lumarek::LampPicture>, lumarek::LampCount> lampsShown_{}; // nothing until start-up
    lumarek::Colour ledShown_ = lumarek::White;
    lumarek::WindowsSound sound_;
    // A failure of the sound told from the session's thread; shown on ours.
    struct SoundError {
        std::mutex lock;
        std::string text;
    };
    std::shared_ptr<SoundError> soundError_ = std::make_shared<SoundError>();
    std::unique_ptr<BeatTimer> timer_;
    lumarek::Sequencer countdown_;
    lumarek::DelayFields delayFields_;
    lumarek::FocusReason movingFocus_ = lumarek::FocusReason::Mouse;
    TForm2* about_ = nullptr;
};
