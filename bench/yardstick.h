// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <vector>

namespace bench {

// The yardstick of the recorder's own latency: a bare SDL stream, in a child
// process, with the program's buffers and server queue, that plays the simple
// beep at times it is told, laid where a buffer's frames are heard by the
// queue it asked for, as the program's are. The recording of the same sink
// hears them; the difference to their times is what the recorder (and the
// reading of its file) adds, which then drops out of the program's figures.
constexpr const char* ClickChildOption = "--click-child";
int RunClickChild(int argc, char** argv);

// Plays `count` clicks a beat apart through the yardstick, starting a while
// from now, and waits for it to end; the time each is to be heard (its time +
// the session's lead), or nothing if the child failed.
std::vector<lumarek::Nanos> PlayYardstickClicks(int count);

} // namespace bench
