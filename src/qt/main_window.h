// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// How the pieces fit: TForm1 is the start light's window on Qt. The rules live
// in core: the countdown (Sequencer), the delay fields (DelayFields), start-up
// (StartUp) and the keys on the buttons (ActionOfButtonKey). TForm1 binds
// their operations to the controls it builds from the form's description
// (core/form_design.h), turns Qt's focus, key and
// timer events into theirs, and owns the sound (AudioOut) and the 500 ms
// Timer (BeatTimer). TForm2 is the About window that "?" opens.
//
// Names that the program's design gives (TForm1, NactiObrazky, Button1,
// Image1, ...) are kept as they are, so that they can be looked up there.

#include "beat_timer.h"
#include "core/delay_fields.h"
#include "core/form_design.h"
#include "core/sequencer.h"
#include "core/start_up.h"
#include "core/window_ops.h"
#include "sound/audio_out.h"

#include <QImage>
#include <QWidget>

#include <array>

class CircleShape;
class LampBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm2;

class TForm1 : public QWidget,
               private lumarek::WindowOps,
               private lumarek::DelayFieldsHost,
               private lumarek::StartUpHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    // Tests pass the draw of r; the program seeds it from the clock.
    TForm1(lumarek::DigitSource drawDigit, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetAboutWindow(TForm2* about) { about_ = about; }

    lumarek::Sequencer& Countdown() { return countdown_; }
    const BeatTimer& Timer() const { return *timer_; }
    const lumarek::AudioOut& MediaPlayer() const { return mediaPlayer_; }
    lumarek::AudioOut& MediaPlayer() { return mediaPlayer_; }

    // Handlers, as the controls are bound to them: the countdown's own.
    void StartStop() { countdown_.StartStop(); }
    void Paused() { countdown_.PauseCounting(); }
    void Tick() { countdown_.Tick(); }
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool ButtonEvent(QPushButton* button, QEvent* event);
    bool FieldEvent(lumarek::DelayField field, QEvent* event);
    lumarek::FocusTarget FormControlOf(const QObject* widget) const;
    void CreateControls();
    void FitLabel(lumarek::FormControl label);
    QWidget* Control(lumarek::FormControl control) const { return controls_[std::size_t(control)]; }
    QPushButton* Button(lumarek::FormControl button) const;
    QLabel* Label(lumarek::FormControl label) const;
    CircleShape* Led() const;
    LampBox* Lamp(int lamp) const;
    QLineEdit* FieldEdit(lumarek::DelayField field) const;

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

    std::array<QWidget*, lumarek::FormControlCount> controls_{};
    BeatTimer* timer_;
    lumarek::AudioOut mediaPlayer_;
    QImage UnlitBitmap;
    QImage LitBitmap;
    lumarek::Sequencer countdown_;
    lumarek::DelayFields delayFields_;
    TForm2* about_ = nullptr;
    bool centred_ = false;
};
