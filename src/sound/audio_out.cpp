// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "audio_out.h"

#include "alsa/alsa_device.h"
#include "null/null_device.h"
#include "pulse/pulse_device.h"
#include "start_sound_file.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumarek {

namespace {

// The sound server, and where no server runs the card itself. Where one
// should run and the card fails too, the server is what the user is told of:
// on such a machine the card is no way to the speakers.
class SystemOutput final : public SoundDevice {
public:
    std::string Open(VoiceMixer& mixer) override
    {
        const std::string serverError = pulse_.Open(mixer);
        if (serverError.empty() || !pulse_.NoServer()) {
            current_ = &pulse_;
            return serverError;
        }
        current_ = &alsa_;
        const std::string cardError = alsa_.Open(mixer);
        return cardError.empty() ? cardError : "No sound server answers. " + cardError;
    }
    bool Playing() override { return current_->Playing(); }
    void Close() override { current_->Close(); }
    bool Rest() override { return current_->Rest(); }
    bool Wake() override { return current_->Wake(); }
    Nanos HeardAfterAsk() const override { return current_->HeardAfterAsk(); }
    void TakeBackSilenced() override { current_->TakeBackSilenced(); }

private:
    PulseDevice pulse_;
    AlsaDevice alsa_;
    SoundDevice* current_ = &pulse_;
};

// What a name the program does not know opens: a text that says so.
class UnknownOutput final : public SoundDevice {
public:
    explicit UnknownOutput(std::string name) : name_(std::move(name)) {}
    std::string Open(VoiceMixer&) override
    {
        return std::string("Unknown sound output \"") + name_ + "\" in " + AudioOut::OutputChoice
            + " (pulse, alsa, null or file:PATH)";
    }
    bool Playing() override { return false; }
    void Close() override {}
    Nanos HeardAfterAsk() const override { return Nanos(0); }

private:
    std::string name_;
};

} // namespace

std::unique_ptr<SoundDevice> AudioOut::ChosenOutput()
{
    const char* chosen = std::getenv(OutputChoice);
    const std::string name = chosen ? chosen : "";
    const std::string file = "file:";
    if (name.empty())
        return std::make_unique<SystemOutput>();
    if (name == "pulse")
        return std::make_unique<PulseDevice>();
    if (name == "alsa")
        return std::make_unique<AlsaDevice>();
    if (name == "null")
        return std::make_unique<NullDevice>();
    if (name.size() > file.size() && name.compare(0, file.size(), file) == 0)
        return std::make_unique<NullDevice>(name.substr(file.size()));
    return std::make_unique<UnknownOutput>(name);
}

AudioOut::AudioOut() : SoundSession(ChosenOutput(), SampleRate, Channels) {}

void AudioOut::Open(const std::string& soundFile)
{
    BeginOpen(soundFile);
    FinishOpen();
}

void AudioOut::BeginOpen(const std::string& soundFile)
{
    soundFile_ = soundFile;
    SoundSession::BeginOpen();
}

void AudioOut::FinishOpen()
{
    std::string fileError;
    std::shared_ptr<const StartSound> sound;
    try {
        sound = ReadStartSound(soundFile_, SampleRate, Channels);
    } catch (const std::runtime_error& error) {
        fileError = error.what();
    }
    SetStartSound(sound);
    if (const std::string deviceError = SoundSession::FinishOpen(); !deviceError.empty())
        throw std::runtime_error(deviceError);
    if (!fileError.empty())
        throw std::runtime_error(fileError);
}

} // namespace lumarek
