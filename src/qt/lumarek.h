// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// How the pieces fit: TForm1 is the start light's window. It owns the
// countdown (core/Sequencer, plain C++), the sound (audio/AudioOut) and the
// 500 ms Timer (BeatTimer), and binds the countdown's WindowOps to its
// controls from lumarek.ui. Ticks, clicks and key presses come in here and go
// on to the Sequencer; the delay fields are read with core/ParseDelay. TForm2
// is the About window that "?" opens. Errors leave handlers as exceptions and
// LumarekApplication shows them.

#include "sound/audio_out.h"
#include "beat_timer.h"
#include "core/sequencer.h"
#include "core/window_ops.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>

class LampBox;
class TForm2;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget, private lumarek::WindowOps {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    // Tests pass the draw of r; the program seeds it from the clock.
    TForm1(lumarek::DigitSource drawDigit, QWidget* parent = nullptr);
    ~TForm1() override;

    void SetAboutWindow(TForm2* about) { about_ = about; }

    lumarek::Sequencer& Countdown() { return countdown_; }
    const Ui::TForm1& Controls() const { return *ui; }
    const BeatTimer& Timer() const { return *timer_; }
    const lumarek::AudioOut& MediaPlayer() const { return mediaPlayer_; }

    // Handlers, as the controls are bound to them.
    void StartStop();
    void Paused();
    void Tick();
    void Button1Click();
    void SetLightDelay();
    void SetTime1();
    void SetLightDelayKey(int& key, Qt::KeyboardModifiers shift);
    void SetTime1Key(int& key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void NactiObrazky();
    void ZrusObrazky();
    bool ButtonEvent(QObject* button, QEvent* event);
    bool FieldEvent(QObject* field, QEvent* event);
    LampBox* Lamp(int lamp) const;
    std::array<QWidget*, 5> FilteredControls() const;
    lumarek::BeepTime CurrentTickTime() const;

    // WindowOps
    void ShowLampPicture(int lamp, lumarek::LampPicture picture) override;
    lumarek::Colour LedColour() const override;
    void SetLedColour(lumarek::Colour colour) override;
    void SetCounterText(const std::string& text) override;
    void SimpleBeep() override;
    void DefaultBeep() override;
    void PlayStartSound() override;
    void SetStartStopCaption(const std::string& caption) override;
    bool TimerEnabled() const override;
    void SetTimerEnabled(bool enabled) override;

    std::unique_ptr<Ui::TForm1> ui;
    BeatTimer* timer_;
    lumarek::AudioOut mediaPlayer_;
    QImage UnlitBitmap;
    QImage LitBitmap;
    lumarek::Sequencer countdown_;
    TForm2* about_ = nullptr;
    QObject* enteredField_ = nullptr; // the field that had the focus last
    bool centred_ = false;
};
