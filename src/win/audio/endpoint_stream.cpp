// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "endpoint_stream.h"

#include <windows.h>
#include <initguid.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <cstring>

namespace lumarek {

namespace {

// About one period of the system's mixer; the system may give more.
constexpr REFERENCE_TIME BufferDuration = 10 * 10'000; // 100 ns units

// Clears the pointer as well, so a second call does nothing; one that was never filled is skipped.
template <class T> void Release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The system's text, said of the device.
std::string OpenError(HRESULT result) { return "Cannot open the sound device: " + ResultText(result); }

} // namespace

std::string ResultText(long result)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are,
    // since no arguments are passed.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(result), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A code the system has no text for gives length 0 and a null `text`: the message is then
    // empty and the number below stands in.
    std::string message(text ? text : "", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (!message.empty())
        return message;
    char number[64];
    // Unsigned, so that a failure shows in its usual form: -2147467259 prints as 0x80004005.
    std::snprintf(number, sizeof number, "Audio device error 0x%08lX", static_cast<unsigned long>(result));
    return number;
}

EndpointStream::~EndpointStream()
{
    // Also cleans up after an Open that returned early, so each member may still be null. The
    // event is closed last, once the client that signals it is gone.
    if (client_)
        client_->Stop();
    Release(render_);
    Release(client_);
    Release(device_);
    if (event_)
        CloseHandle(event_);
}

std::string EndpointStream::Open()
{
    IMMDeviceEnumerator* devices = nullptr;
    HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(&devices));
    if (FAILED(result))
        return OpenError(result);
    result = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device_);
    // Needed only to find the endpoint, so it is let go before the result is checked, on success
    // and failure alike.
    devices->Release();
    if (FAILED(result))
        return OpenError(result);
    result = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client_));
    if (FAILED(result))
        return OpenError(result);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = OutputChannels;
    format.nSamplesPerSec = OutputRate;
    format.wBitsPerSample = 16;
    // Bytes in one frame: two channels would give 2 * 16 / 8 = 4.
    format.nBlockAlign = WORD(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The system converts our format to its own mix format; where it cannot
    // be asked to, the format may be its own already.
    const DWORD convert = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | convert, BufferDuration, 0,
                                 &format, nullptr);
    if (FAILED(result))
        result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, BufferDuration, 0,
                                     &format, nullptr);
    // When both attempts fail, the text is that of the second, without conversion.
    if (FAILED(result))
        return OpenError(result);
    UINT32 frames = 0;
    if (FAILED(result = client_->GetBufferSize(&frames)))
        return OpenError(result);
    // The size actually granted, which FreeFrames counts from.
    bufferFrames_ = frames;
    // Auto-reset and unsignalled at first: one wait uses up one signal. An event-driven stream
    // must have its handle set before Start.
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event_)
        return OpenError(HRESULT_FROM_WIN32(GetLastError()));
    if (FAILED(result = client_->SetEventHandle(event_)))
        return OpenError(result);
    if (FAILED(result = client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render_))))
        return OpenError(result);
    return {};
}

// Frames that can be written now: 480 in the buffer with 100 queued leaves 380. 0 means full, -1
// that the device failed.
int EndpointStream::FreeFrames()
{
    UINT32 queued = 0;
    if (FAILED(client_->GetCurrentPadding(&queued)))
        return -1;
    return int(bufferFrames_ - queued);
}

// `frames` must not exceed what FreeFrames last gave, or GetBuffer refuses and nothing is written.
bool EndpointStream::Write(const std::int16_t* samples, int frames)
{
    BYTE* buffer = nullptr;
    if (FAILED(render_->GetBuffer(UINT32(frames), &buffer)))
        return false;
    std::memcpy(buffer, samples, std::size_t(frames) * OutputChannels * sizeof(std::int16_t));
    // Hands over the whole count obtained above; flags of 0 mean the data is played as written,
    // not as silence.
    return SUCCEEDED(render_->ReleaseBuffer(UINT32(frames), 0));
}

bool EndpointStream::Start() { return SUCCEEDED(client_->Start()); }

} // namespace lumarek
