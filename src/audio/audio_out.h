#pragma once

#include "beep_mixer.h"

#include <memory>
#include <string>

struct Mix_Chunk;

namespace lumarek {

// The sound device, opened once: our two beeps and the start sound, which has
// a mixer channel of its own.
class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the device and loads the sound; throws std::runtime_error with the
    // sound library's text. Beeps work once the device is open, even if the
    // file was refused.
    void Open(const std::string& soundFile);
    bool SoundOpen() const { return startSound_ != nullptr; }

    // Starts the sound without waiting; one that is still playing plays on.
    // Does nothing when the sound could not be opened.
    void PlayStartSound();
    bool StartSoundPlaying() const;

    void SimpleBeep();
    void DefaultBeep();

private:
    void OpenDevice();

    bool deviceOpen_ = false;
    std::unique_ptr<BeepMixer> beeps_;
    Mix_Chunk* startSound_ = nullptr;
};

} // namespace lumarek
