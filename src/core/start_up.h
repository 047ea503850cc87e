// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "delay_fields.h"
#include "sequencer.h"
#include "window_ops.h"

#include <string>

namespace lumarek {

// What start-up needs of the window beyond the countdown's operations.
class StartUpHost {
public:
    virtual ~StartUpHost() = default;
    // System menu and minimise only: no maximise, no resizing.
    virtual void SetTitleBarButtons() = 0;
    // Each returns the text of what failed, or empty.
    virtual std::string LoadPicture(LampPicture picture, const std::string& fileName) = 0;
    virtual std::string OpenSound(const std::string& fileName) = 0;
};

inline constexpr const char* UnlitPictureFile = "nesviti.bmp";
inline constexpr const char* LitPictureFile = "sviti.bmp";
inline constexpr const char* StartSoundFile = "start.wav";

// The main window's create handler, in its steps. The random generator is
// seeded from the clock when the countdown's digit source is made.
class StartUp {
public:
    StartUp(StartUpHost& host, WindowOps& window, DelayFieldsHost& fields, Sequencer& countdown)
        : host_(host), window_(window), fields_(fields), countdown_(countdown)
    {
    }

    // Every step runs: a file that fails gets its own error box, and the
    // window still opens with its defaults.
    void NactiObrazky();

    void LoadPictures();
    void OpenSound();
    void SetDefaults();

private:
    void Attempt(const std::string& error);

    StartUpHost& host_;
    WindowOps& window_;
    DelayFieldsHost& fields_;
    Sequencer& countdown_;
};

} // namespace lumarek
