// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

namespace lumarek {

enum class Beep { Simple, Default };

// Unit-peak waveforms of the two beeps at the given rate.
std::vector<float> SimpleBeepWave(int sampleRate);
std::vector<float> DefaultBeepWave(int sampleRate);

} // namespace lumarek
