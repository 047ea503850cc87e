// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/window_ops.h"

#include <stdexcept>
#include <string>
#include <vector>

// Stands in for the window: keeps the state the countdown can read back and
// logs every effect in the order it came.
class Recorder : public lumarek::WindowOps {
public:
    std::vector<std::string> log;
    lumarek::Colour led = lumarek::White;
    bool timer = false;
    bool soundFails = false;
    std::string counterText = "0";
    std::string caption = "&Start";
    lumarek::LampPicture lamps[lumarek::LampCount] = {};

    void ShowLampPicture(int lamp, lumarek::LampPicture picture) override
    {
        lamps[lamp - 1] = picture;
        log.push_back("lamp" + std::to_string(lamp) + (picture == lumarek::LampPicture::Lit ? " lit" : " unlit"));
    }
    lumarek::Colour LedColour() const override { return led; }
    void SetLedColour(lumarek::Colour colour) override
    {
        led = colour;
        log.push_back(colour == lumarek::BrightYellow ? "led bright" : colour == lumarek::DimYellow ? "led dim" : "led other");
    }
    void SetCounterText(const std::string& text) override
    {
        counterText = text;
        log.push_back("counter " + text);
    }
    void SimpleBeep() override { log.push_back("simple beep"); }
    void DefaultBeep() override { log.push_back("default beep"); }
    void PlayStartSound() override
    {
        log.push_back("start sound");
        if (soundFails)
            throw std::runtime_error("no sound");
    }
    void SetStartStopCaption(const std::string& text) override
    {
        caption = text;
        log.push_back("caption " + text);
    }
    bool TimerEnabled() const override { return timer; }
    void SetTimerEnabled(bool enabled) override
    {
        if (enabled == timer)
            return;
        timer = enabled;
        log.push_back(enabled ? "timer on" : "timer off");
    }
};
