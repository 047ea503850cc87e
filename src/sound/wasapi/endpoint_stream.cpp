// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "endpoint_stream.h"

#include "core/beat_clock.h"

#include <windows.h>
#include <initguid.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumarek {

namespace {

// About one period of the system's mixer; the system may give more.
constexpr REFERENCE_TIME BufferDuration = 10 * 10'000; // 100 ns units

template <class T>
void Release(T*& object)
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
    // Through the wide call: the narrow one gives the text in the system's
    // code page (1250 on a Czech Windows), which is not UTF-8.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (text && length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        message.resize(std::size_t(std::max(size, 0)));
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), message.data(), size, nullptr, nullptr);
    }
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (!message.empty())
        return message;
    char number[64];
    std::snprintf(number, sizeof number, "Audio device error 0x%08lX", static_cast<unsigned long>(result));
    return number;
}

// Where the system offers it (IAudioClient3, Windows 10 on), the stream
// runs at the smallest period the engine allows for our format, a few ms:
// the sounds are heard that much sooner after their tick. Wine 8 answers
// E_NOTIMPL, and today's Initialize follows.
long EndpointStream::InitializeAtSmallPeriod(const WAVEFORMATEX& format, unsigned long flags)
{
    IAudioClient3* client3 = nullptr;
    HRESULT result = client_->QueryInterface(__uuidof(IAudioClient3), reinterpret_cast<void**>(&client3));
    if (FAILED(result))
        return result;
    UINT32 defaultPeriod = 0, fundamental = 0, smallest = 0, largest = 0;
    result = client3->GetSharedModeEnginePeriod(&format, &defaultPeriod, &fundamental, &smallest, &largest);
    if (SUCCEEDED(result))
        result = client3->InitializeSharedAudioStream(flags, smallest, &format, nullptr);
    client3->Release();
    return result;
}

EndpointStream::~EndpointStream()
{
    if (client_)
        client_->Stop();
    Release(clock_);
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
    format.nBlockAlign = WORD(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The system converts our format to its own mix format; where it cannot
    // be asked to, the format may be its own already.
    const DWORD convert = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    result = InitializeAtSmallPeriod(format, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | convert);
    if (FAILED(result))
        result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | convert,
                                     BufferDuration, 0, &format, nullptr);
    if (FAILED(result))
        result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, BufferDuration, 0,
                                     &format, nullptr);
    if (FAILED(result))
        return OpenError(result);
    UINT32 frames = 0;
    if (FAILED(result = client_->GetBufferSize(&frames)))
        return OpenError(result);
    bufferFrames_ = frames;
    REFERENCE_TIME period = 0;
    if (FAILED(client_->GetDevicePeriod(&period, nullptr)) || period <= 0)
        period = BufferDuration;
    periodFrames_ = int(std::min<long long>(frames, (period * OutputRate + 9'999'999) / 10'000'000));
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event_)
        return OpenError(HRESULT_FROM_WIN32(GetLastError()));
    if (FAILED(result = client_->SetEventHandle(event_)))
        return OpenError(result);
    if (FAILED(result = client_->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render_))))
        return OpenError(result);
    // Without its clock the stream plays as well, laid by the buffers' times.
    if (SUCCEEDED(client_->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&clock_)))) {
        UINT64 frequency = 0;
        if (FAILED(clock_->GetFrequency(&frequency)) || frequency == 0)
            Release(clock_);
        clockFrequency_ = frequency;
    }
    return {};
}

bool EndpointStream::Playing(std::chrono::nanoseconds& time, std::int64_t& frame)
{
    UINT64 position = 0, at = 0;
    if (!clock_ || FAILED(clock_->GetPosition(&position, &at)))
        return false;
    // The reading's age on the performance counter (100 ns units), so that
    // nothing is assumed of how the steady clock relates to it.
    LARGE_INTEGER counter, counterRate;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&counterRate);
    const std::chrono::nanoseconds now = SteadyNow();
    const auto age100ns = double(counter.QuadPart) * 1e7 / double(counterRate.QuadPart) - double(at);
    time = now - std::chrono::nanoseconds(std::llround(std::max(0.0, age100ns) * 100));
    frame = std::int64_t(double(position) * OutputRate / double(clockFrequency_));
    return true;
}

int EndpointStream::QueuedFrames()
{
    UINT32 queued = 0;
    if (FAILED(client_->GetCurrentPadding(&queued)))
        return -1;
    return int(queued);
}

bool EndpointStream::Write(const std::int16_t* samples, int frames)
{
    BYTE* buffer = nullptr;
    if (FAILED(render_->GetBuffer(UINT32(frames), &buffer)))
        return false;
    std::memcpy(buffer, samples, std::size_t(frames) * OutputChannels * sizeof(std::int16_t));
    return SUCCEEDED(render_->ReleaseBuffer(UINT32(frames), 0));
}

bool EndpointStream::Start() { return SUCCEEDED(client_->Start()); }

} // namespace lumarek
