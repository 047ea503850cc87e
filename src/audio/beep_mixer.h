#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarek {

enum class Beep { Simple, Default };

// Our own two beeps, mixed on the audio thread. All beeps together never
// exceed Budget, which leaves the other half of full scale to the start sound,
// so that any number of sounds on one tick add up without clipping.
class BeepMixer {
public:
    static constexpr float Budget = 0.5f;
    static constexpr float VoicePeak = 0.25f; // two beeps at once still fit at full level

    BeepMixer(int sampleRate, int channels);

    // Any thread; the beep starts with the next buffer that Render fills.
    void Trigger(Beep kind);
    // Audio thread: overwrites frames * channels samples.
    void Render(std::int16_t* out, int frames);

    const std::vector<float>& Waveform(Beep kind) const;
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }

private:
    struct Voice {
        const std::vector<float>* wave;
        std::size_t position;
        float gain;
    };
    void StartPendingVoices();

    int sampleRate_;
    int channels_;
    std::vector<float> simple_;
    std::vector<float> default_;
    std::atomic<unsigned> pendingSimple_{0};
    std::atomic<unsigned> pendingDefault_{0};
    std::array<Voice, 16> voices_{};
    std::size_t activeVoices_ = 0;
};

// Unit-peak waveforms of the two beeps at the given rate.
std::vector<float> SimpleBeepWave(int sampleRate);
std::vector<float> DefaultBeepWave(int sampleRate);

} // namespace lumarek
