// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "windows_sound.h"

#include "start_sound_file.h"
#include "wasapi/endpoint_stream.h"
#include "wasapi/wasapi_device.h"

#include <memory>
#include <stdexcept>

namespace lumarek {

WindowsSound::WindowsSound()
    : SoundSession(std::make_unique<WasapiDevice>(), EndpointStream::OutputRate, EndpointStream::OutputChannels)
{
}

std::string WindowsSound::Open(const std::string& fileName)
{
    // Both steps run around the file read whether or not it works: a refused file is caught in
    // between, so it cannot keep FinishOpen from running.
    BeginOpen();
    std::string soundError;
    try {
        SetStartSound(ReadStartSound(fileName, EndpointStream::OutputRate, EndpointStream::OutputChannels));
    } catch (const std::runtime_error& e) {
        soundError = e.what();
    }
    const std::string deviceError = FinishOpen();
    // When both fail, the device's text wins and the file's is dropped.
    return deviceError.empty() ? soundError : deviceError;
}

} // namespace lumarek
