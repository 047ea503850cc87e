// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_device.h"
#include "core/countdown_sound.h"
#include "voice_mixer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace lumarek {

// The rules of the sound for every output: a stream runs only while a
// countdown runs, and IdleClose after its last sound; then it rests, kept
// connected at no cost where the output can, or is closed, so that the next
// Start plays at once. A stream the output loses comes back at once on the
// default device, and one that cannot be opened is tried again every
// RetryEvery while the countdown runs, told once; a tick's sounds are laid
// ahead and heard on their time, or not at all. Every call into the device
// runs on the session's own thread, so neither window thread ever waits for
// a sound server, and a server that does not answer keeps no one from
// ending. The window threads call the rest.
class SoundSession : public CountdownSound {
public:
    // Told, on the session's thread, of a failure after start-up.
    using ErrorReport = std::function<void(const std::string& text)>;

    // How long start-up waits for the device to answer.
    static constexpr Nanos StartupWait = std::chrono::milliseconds(800);
    // A Start whose stream has not come up by then is told of once.
    static constexpr Nanos OpenWait = std::chrono::milliseconds(400);
    // How long a stream plays on after its last sound once no countdown
    // wants it, before it rests.
    static constexpr Nanos IdleClose = std::chrono::milliseconds(1500);
    // How long the end of the program waits for the device to let go.
    static constexpr Nanos ExitWait = std::chrono::milliseconds(50);
    // How often a running stream is looked at, to find one the output lost:
    // while a countdown runs, soon enough for the next beat; at rest, before
    // a Start is likely to need it, seldom enough to keep the idle quiet.
    static constexpr Nanos CheckEvery = std::chrono::milliseconds(100);
    static constexpr Nanos CheckWhileCounting = std::chrono::milliseconds(10);
    static constexpr Nanos CheckWhileResting = std::chrono::seconds(2);
    // How often a countdown tries again to open a stream that failed.
    static constexpr Nanos RetryEvery = std::chrono::milliseconds(150);
    // Told once a countdown when its stream cannot be opened, before the system's text.
    static constexpr const char* OutputLost =
        "The sound output was lost; the countdown goes on and the sound comes back when the output does.";
    // The most an output may delay its sound, with what the user adds.
    static constexpr Nanos MaxDelay = std::chrono::milliseconds(1500);
    // How far ahead of its tick the session's thread lays a tick's sounds
    // from the countdown's schedule: before its frame is placed, PlaceAhead
    // before it is mixed, with some checks to spare.
    static constexpr Nanos LayAhead = MaxDelay + VoiceMixer::PlaceAhead + std::chrono::milliseconds(50);
    // Told once a countdown, with its figures, of an output that delays more.
    static std::string TooLongDelay(Nanos delay);
    // Told when the release's start sound came too late to be heard on it.
    static constexpr const char* StartSoundMissed =
        "Nothing was heard at the release: the sound output was held up past the moment of the start sound.";

    SoundSession(std::unique_ptr<SoundDevice> device, int sampleRate, int channels);
    ~SoundSession() override; // waits ExitWait at most
    SoundSession(const SoundSession&) = delete;
    SoundSession& operator=(const SoundSession&) = delete;

    // Start-up: a stream is opened to see that the device answers, and rests
    // IdleClose later; FinishOpen waits StartupWait at most for the
    // answer: the device's text, the text of no answer, or empty.
    void BeginOpen();
    std::string FinishOpen();

    void SetStartSound(std::shared_ptr<const StartSound> sound);
    bool HasStartSound() const;

    // A countdown runs: a stream comes up now, before its first sound is due.
    // Never waits; a stream that does not open is told to the ErrorReport
    // once until the next time it is wanted.
    void SetStreamWanted(bool wanted);
    void SetErrorReport(ErrorReport report);
    // How much later than the output reports its sound is heard
    // (--sound-delay): every sound is given that much earlier.
    void SetSoundDelay(Nanos delay);
    // A stream plays: open, and not at rest.
    bool StreamOpen() const;
    // A thread of a session or of its device was left stuck in the sound
    // system when it ended. The process then ends without waiting for it;
    // on Windows, without the libraries' teardown, in which such a thread
    // has crashed the program at exit.
    static void NoteThreadLeftBehind();
    static bool ThreadsLeftBehind();

    // CountdownSound: the countdown's schedule, laid tick by tick LayAhead
    // before each tick on the session's own thread; a tick laid already
    // whose sounds the new schedule changes is withdrawn.
    void Give(const CountdownSchedule& schedule) override;
    void TakeBack() override;
    // Stop and Pauza: what plays is cut and nothing laid is heard, but for a
    // start sound the output already holds; false then.
    bool Silence() override;

private:
    // The tests and the benchmark play and watch the sound through
    // SoundSessionProbe; the program has no use for these.
    friend class SoundSessionProbe;
    // The sounds of the tick at `at`, laid ahead; what was laid for a later
    // beat, or for one before the tick just shown (one the timer dropped as
    // late), and is not yet being heard, is withdrawn.
    void LayTick(const TickSounds& sounds, BeepTime at);
    // What was laid for a time still ahead is not heard.
    void Withdraw();
    // One sound on the beat of `at`, or at once where `at` has gone by
    // already.
    void SimpleBeep(BeepTime at);
    void DefaultBeep(BeepTime at);
    void PlayStartSound(BeepTime at); // one still playing plays on
    bool StartSoundPlaying() const;

    void SetMixObserver(MixObserver* observer);
    // Told, on the caller's thread, what each LayTick lays and what each
    // Give holds for its next tick (the start sound only where there is
    // one), and nothing at each Withdraw, TakeBack and Silence.
    using LaidReport = std::function<void(const std::optional<TickSounds>& laid)>;
    void SetLaidReport(LaidReport report) { laidReport_ = std::move(report); }

    void TellSlowOpen();

    struct State;
    std::shared_ptr<State> state_; // shared with its thread, which may outlive the session
    std::thread thread_;
    LaidReport laidReport_;
};

} // namespace lumarek
