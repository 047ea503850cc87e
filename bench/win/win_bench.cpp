// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows build's beat and sound, measured in a process of their own: the
// window's Timer (BeatTimer on a message-only window) drives countdowns whose
// beeps and start sound go through WindowsSound to the system's output, as
// the window's do. Prints one line a figure ("name<TAB>value"); run.sh
// (--windows) adds the heard beat from a recording of the output and prints
// every figure beside its target. Under Wine these are Wine's figures.

#include "win/audio/endpoint_stream.h"
#include "win/audio/windows_sound.h"
#include "win/beat_timer.h"

#include "sound/mix_observer.h"
#include "sound/voice_mixer.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

double Ms(Nanos span) { return Seconds(span) * 1000; }

struct Summary {
    double median = 0, p99 = 0, max = 0;
    std::size_t count = 0;
};

Summary Summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
    return {at(0.5), at(0.99), values.back(), values.size()};
}

void Print(const char* name, const Summary& s)
{
    std::printf("%s\tmedian %.2f  p99 %.2f  max %.2f  (n %zu)\n", name, s.median, s.p99, s.max, s.count);
}

// When the start sound first reached the device, as the mixer says.
struct StartWatch : MixObserver {
    std::mutex lock;
    std::vector<Nanos> startSounds; // when its first frame leaves the device's buffer
    std::atomic<Nanos::rep> lastBuffer{0};
    double bufferSeconds = 0;
    void BeepStarted(lumarek::Beep, Nanos, int) override {}
    void StartSoundStarted(Nanos asked, int frame) override
    {
        const std::lock_guard guard(lock);
        // AskedAt is one device buffer before the buffer's first frame is heard.
        startSounds.push_back(asked + Nanos(std::int64_t((bufferSeconds + double(frame) / EndpointStream::OutputRate) * 1e9)));
    }
    void BufferMixed(Nanos at) override { lastBuffer.store(at.count()); }
};

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == "--" + name)
            return argv[i + 1];
    return fallback;
}

int DeviceBufferFrames()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int frames = 0;
    {
        EndpointStream probe;
        if (probe.Open().empty())
            frames = probe.BufferFrames();
    }
    CoUninitialize();
    return frames;
}

LRESULT CALLBACK BenchWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BeatTimer::TickMessage) {
        if (auto* timer = reinterpret_cast<BeatTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            timer->TickArrived(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string data = Option(argc, argv, "data", ".");
    const int runs = std::atoi(Option(argc, argv, "runs", "2").c_str());
    const int ticks = std::atoi(Option(argc, argv, "ticks", "40").c_str());
    const int idleSeconds = std::atoi(Option(argc, argv, "idle", "10").c_str());

    int bufferFrames = 0;
    std::thread([&] { bufferFrames = DeviceBufferFrames(); }).join();
    StartWatch watch;
    watch.bufferSeconds = double(bufferFrames) / EndpointStream::OutputRate;

    WNDCLASSW type{};
    type.lpfnWndProc = BenchWindow;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"LumarekBench";
    RegisterClassW(&type);
    const HWND window = CreateWindowW(L"LumarekBench", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);

    WindowsSound sound;
    sound.SetMixObserver(&watch);
    const Nanos openBegan = SteadyNow();
    const std::string opened = sound.Open(data + "\\start.wav");
    std::printf("sound: open\t%.1f ms %s\n", Ms(SteadyNow() - openBegan), opened.empty() ? "" : opened.c_str());
    std::printf("device buffer\t%d frames = %.1f ms\n", bufferFrames, 1000 * watch.bufferSeconds);

    std::vector<double> tickError, drift, startLatency, wantedMs;
    int tick = 0;
    std::vector<Nanos> came;
    BeatTimer* timerPointer = nullptr;
    BeatTimer timer(window, [&] {
        const BeatSchedule& beat = timerPointer->Schedule();
        came.push_back(beat.TickCame());
        const BeepTime at{beat.BeatStart(), beat.TickDue() - beat.BeatStart()};
        sound.SimpleBeep(at);
        if (++tick == ticks) {
            sound.PlayStartSound(at);
            timerPointer->stop();
            sound.SetStreamWanted(false);
            PostQuitMessage(0);
        }
    });
    timerPointer = &timer;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&timer));
    BeatTimer::RaiseThreadPriority();

    for (int run = 0; run < runs; ++run) {
        if (run > 0) {
            // Every countdown after the first meets a stream that has gone.
            while (SteadyNow() - Nanos(watch.lastBuffer.load()) < 1500ms)
                Sleep(50);
        }
        tick = 0;
        came.clear();
        const Nanos wanted = SteadyNow();
        const std::string error = sound.SetStreamWanted(true);
        wantedMs.push_back(Ms(SteadyNow() - wanted));
        if (!error.empty())
            std::printf("sound: %s\n", error.c_str());
        timer.start();
        const Nanos t0 = timer.Schedule().BeatStart();
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        for (std::size_t k = 0; k < came.size(); ++k)
            tickError.push_back(Ms(came[k] - (t0 + std::int64_t(k + 1) * TickInterval)));
        if (!came.empty())
            drift.push_back(Ms(came.back() - (t0 + std::int64_t(came.size()) * TickInterval)));
        Sleep(300);
        const std::lock_guard guard(watch.lock);
        if (!watch.startSounds.empty() && !came.empty())
            startLatency.push_back(Ms(watch.startSounds.back() - came.back()));
    }
    // The stream goes a few seconds after the start sound has ended.
    while (SteadyNow() - Nanos(watch.lastBuffer.load()) < 1500ms)
        Sleep(50);

    Print("tick error (ms)", Summarise(tickError));
    Print("drift at the last tick (ms)", Summarise(drift));
    Print("start sound: tick to device output (ms)", Summarise(startLatency));
    Print("stream up at Start (ms)", Summarise(wantedMs));

    // run-windows.sh counts what the idle program costs meanwhile.
    std::printf("idle begins\n");
    std::fflush(stdout);
    Sleep(DWORD(idleSeconds) * 1000);
    sound.SetMixObserver(nullptr);
    return 0;
}
