// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/delay_fields.h"
#include "core/sequencer.h"
#include "core/start_up.h"
#include "core/window_ops.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Stands in for the window: keeps what it was told to show, for the tests
// to read, and logs every effect in the order it came.
class Recorder : public lumarek::WindowOps, public lumarek::DelayFieldsHost, public lumarek::StartUpHost {
public:
    std::vector<std::string> log;
    lumarek::Colour led = lumarek::White;
    // SetTimerEnabled compares against this, so a first call with false leaves no log entry.
    bool timer = false;
    // Beat() returns a reference to this member, so a change a test makes here shows through
    // references already handed out.
    lumarek::BeatSchedule beat;
    std::string counterText = "0";
    std::string caption = "&Start";
    lumarek::LampPicture lamps[lumarek::LampCount] = {};
    // Indexed by int(DelayField). A test may write here directly to act as the user typing, which
    // logs nothing.
    std::string fields[2];
    // Runs while a message box is open, as the window system's nested loop would.
    std::function<void()> whileBoxOpen;
    // LoadPicture returns the entry for its picture, so a test sets the text before the call.
    std::string pictureErrors[2]; // by LampPicture
    std::string soundOpenError;

    // WindowOps
    void ShowLampPicture(int lamp, lumarek::LampPicture picture) override
    {
        // Lamps are numbered from 1: lamp 1 is kept in lamps[0] but logged as "lamp1".
        lamps[lamp - 1] = picture;
        log.push_back("lamp" + std::to_string(lamp) + (picture == lumarek::LampPicture::Lit ? " lit" : " unlit"));
    }
    void SetLedColour(lumarek::Colour colour) override
    {
        led = colour;
        // Every colour but the two yellows logs the same words; read led for the exact one.
        log.push_back(colour == lumarek::BrightYellow    ? "led bright"
                          : colour == lumarek::DimYellow ? "led dim"
                                                         : "led other");
    }
    void SetCounterText(const std::string& text) override
    {
        counterText = text;
        log.push_back("counter " + text);
    }
    void SetStartStopCaption(const std::string& text) override
    {
        caption = text;
        log.push_back("caption " + text);
    }
    void SetTimerEnabled(bool enabled) override
    {
        // Only changes are logged: on, on, off gives "timer on" and "timer off", not three
        // entries.
        if (enabled == timer)
            return;
        timer = enabled;
        log.push_back(enabled ? "timer on" : "timer off");
    }
    const lumarek::BeatSchedule& Beat() const override { return beat; }
    void ShowErrorBox(const std::string& text) override
    {
        // Logged before the box opens, so whatever whileBoxOpen causes comes after this entry.
        log.push_back("error box " + text);
        OpenBox();
    }

    // DelayFieldsHost
    std::string FieldText(lumarek::DelayField field) const override { return fields[int(field)]; }
    void SetFieldText(lumarek::DelayField field, const std::string& text) override
    {
        fields[int(field)] = text;
        log.push_back(std::string(field == lumarek::DelayField::LightDelay ? "LightDelayEdit" : "Time1Edit")
                      + " := " + text);
    }
    void ShowFieldMessage(const std::string& text) override
    {
        log.push_back("message " + text);
        OpenBox();
    }
    void FocusStartStop() override { log.push_back("focus StartStopButton"); }

    // StartUpHost
    void SetTitleBarButtons() override { log.push_back("title bar"); }
    std::string LoadPicture(lumarek::LampPicture picture, const std::string& fileName) override
    {
        // The attempt is logged whatever the result, so the log shows failed loads too.
        log.push_back("load " + fileName);
        return pictureErrors[int(picture)];
    }
    std::string OpenSound(const std::string& fileName) override
    {
        log.push_back("open " + fileName);
        return soundOpenError;
    }

private:
    void OpenBox()
    {
        // The exchange empties whileBoxOpen before the callback runs. A box opened from inside the
        // callback therefore does not run it again, and the callback may set a new one for the
        // next box. Each callback serves one box.
        if (whileBoxOpen)
            std::exchange(whileBoxOpen, nullptr)();
    }
};
