// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/sound_session.h"

namespace lumarek {

// What the tests and the benchmark reach of a session beyond what the
// program calls: sounds played alone, a tick laid by hand, and what the mix
// and the laying tell. Only tests and the benchmark include this, so the
// program cannot come to lean on any of it.
//   SoundSessionProbe(session).SimpleBeep(at);
class SoundSessionProbe {
public:
    explicit SoundSessionProbe(SoundSession& session) : session_(session) {}

    void LayTick(const TickSounds& sounds, BeepTime at) { session_.LayTick(sounds, at); }
    void Withdraw() { session_.Withdraw(); }
    void SimpleBeep(BeepTime at) { session_.SimpleBeep(at); }
    void DefaultBeep(BeepTime at) { session_.DefaultBeep(at); }
    void PlayStartSound(BeepTime at) { session_.PlayStartSound(at); }
    bool StartSoundPlaying() const { return session_.StartSoundPlaying(); }
    void SetMixObserver(MixObserver* observer) { session_.SetMixObserver(observer); }
    void SetLaidReport(SoundSession::LaidReport report) { session_.SetLaidReport(std::move(report)); }

private:
    SoundSession& session_;
};

} // namespace lumarek
