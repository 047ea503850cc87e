// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beep_waves.h"
#include "core/beat_clock.h"

namespace lumarek {

// Told, on the audio thread, when a sound's first sample is mixed: `frame`
// samples into the buffer that was asked for at `callbackTime`. For measuring.
class MixObserver {
public:
    virtual ~MixObserver() = default;
    virtual void BeepStarted(Beep kind, Nanos callbackTime, int frame) = 0;
    virtual void StartSoundStarted(Nanos callbackTime, int frame) = 0;
    virtual void BufferMixed(Nanos /*callbackTime*/) {}
};

} // namespace lumarek
