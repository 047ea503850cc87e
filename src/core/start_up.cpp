// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "start_up.h"

namespace lumarek {

void StartUp::NactiObrazky()
{
    host_.SetTitleBarButtons();
    LoadPictures();
    OpenSound();
    SetDefaults();
}

// The box waits until it is closed, so the next start-up step begins only then.
void StartUp::Attempt(const std::string& error)
{
    if (!error.empty())
        window_.ShowErrorBox(error);
}

void StartUp::LoadPictures()
{
    Attempt(host_.LoadPicture(LampPicture::Unlit, UnlitPictureFile));
    Attempt(host_.LoadPicture(LampPicture::Lit, LitPictureFile));
}

void StartUp::OpenSound() { Attempt(host_.OpenSound(StartSoundFile)); }

void StartUp::SetDefaults()
{
    countdown_.ResetLed();
    countdown_.AllLightsOff();
    // Must come before TakeTime1, which works out the lamp ticks from the stored delay: 20, 22,
    // 24, 26, 28. The other way round, all five would stand at 20.
    countdown_.TakeLightDelay(2);
    fields_.SetFieldText(DelayField::LightDelay, "2");
    countdown_.TakeTime1(20);
    fields_.SetFieldText(DelayField::Time1, "20");
}

} // namespace lumarek
