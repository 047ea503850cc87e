// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek {

// What the countdown asks of the sound itself, whichever window shows it.
class CountdownSound {
public:
    virtual ~CountdownSound() = default;
    // Stop and Pauza: nothing more is heard than the output can no longer
    // give back. False where that includes the release's start sound: the
    // start signal has been given.
    virtual bool Silence() = 0;
};

} // namespace lumarek
