// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <string>

namespace lumarek {

class VoiceMixer;

// What the sound session needs of a system's output: one stream at a time to
// the default device, fed by the mixer on the output's own thread. Each call
// may wait for the sound server; only the session's thread makes them.
class SoundDevice {
public:
    // Open's text for an output whose own thread never said it had opened.
    static constexpr const char* DidNotAnswer = "The sound device did not answer";

    virtual ~SoundDevice() = default;
    // Opens a stream to the device that is the default now, whose buffers
    // `mixer` renders; the text of what failed, or empty.
    virtual std::string Open(VoiceMixer& mixer) = 0;
    // False once the open stream has ended by itself: the server removed it,
    // the device went, the default device changed.
    virtual bool Playing() = 0;
    virtual void Close() = 0;
    // No countdown wants the stream: it is kept connected at rest, asking
    // for no buffers and holding no device awake, so that the next Start
    // plays at once where a new stream's first sound may be held or lost.
    // False where the output cannot rest a stream: it is closed instead.
    virtual bool Rest() { return false; }
    // A rested stream plays again, from where it stood; false where the
    // output did not answer, and the stream is to be opened afresh.
    virtual bool Wake() { return false; }
    // How long after a buffer is asked for its first frame is heard, for an
    // output whose mixer knows only when buffers are asked for; zero for one
    // that tells the mixer when frames are heard (VoiceMixer::FrameHeard).
    virtual Nanos HeardAfterAsk() const = 0;
    // After a Silence that left no start sound playing: what the output
    // holds of the frames mixed before it (VoiceMixer::SilencedUpTo) and has
    // not played yet is played as silence, as far as the output lets it.
    virtual void TakeBackSilenced() {}
    // The session's thread ends: what the system keeps for it can go.
    virtual void ThreadEnds() {}
};

} // namespace lumarek
