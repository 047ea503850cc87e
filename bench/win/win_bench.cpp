// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows build measured as a racer meets it: the real window (TForm1
// with its Timer and its sound) runs countdowns whose release falls on the
// last tick, then sits idle with the window open. Prints one line a figure
// ("name<TAB>value"); run-windows.sh adds what it sees from outside (the
// heard beat from a recording of the output, context switches, CPU) and
// prints every figure beside its target. Under Wine these are Wine's figures.
//   lumarek_win_bench.exe [--runs N] [--ticks N] [--idle S]
//   lumarek_win_bench.exe --startup app|bare   one start-up to first paint

#include "app/windows/lumarek_program.h"
#include "win/audio/endpoint_stream.h"
#include "win/audio/windows_sound.h"
#include "win/beat_timer.h"

#include "sound/mix_observer.h"
#include "sound/voice_mixer.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == "--" + name)
            return argv[i + 1];
    return fallback;
}

// When each sound's first frame leaves the device's buffer, as the mixer
// lays it: the buffer asked for at `asked` is heard what the sound keeps
// queued later.
struct OutputWatch : MixObserver {
    std::mutex lock;
    std::vector<Nanos> beeps, startSounds;
    std::atomic<Nanos::rep> lastBuffer{0};
    double bufferSeconds = 0;
    Nanos OutputAt(Nanos asked, int frame) const
    {
        return asked + Nanos(std::int64_t((bufferSeconds + double(frame) / EndpointStream::OutputRate) * 1e9));
    }
    void BeepStarted(lumarek::Beep kind, Nanos asked, int frame) override
    {
        if (kind != lumarek::Beep::Simple)
            return;
        const std::lock_guard guard(lock);
        beeps.push_back(OutputAt(asked, frame));
    }
    void StartSoundStarted(Nanos asked, int frame) override
    {
        const std::lock_guard guard(lock);
        startSounds.push_back(OutputAt(asked, frame));
    }
    void BufferMixed(Nanos at) override { lastBuffer.store(at.count()); }
    Nanos SinceLastBuffer() const { return SteadyNow() - Nanos(lastBuffer.load()); }
};

// The device's buffer, and how much of it the sound keeps queued.
std::pair<int, int> DeviceBufferFrames()
{
    std::pair<int, int> frames{0, 0};
    std::thread([&frames] {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            EndpointStream probe;
            if (probe.Open().empty())
                frames = {probe.BufferFrames(), WindowsSound::KeptFrames(probe)};
        }
        if (com)
            CoUninitialize();
    }).join();
    return frames;
}

// The wall clock in nanoseconds since 1970, as `date +%s%N` gives it.
long long UnixNanos()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const long long ticks = (long long)(ULARGE_INTEGER{{now.dwLowDateTime, now.dwHighDateTime}}.QuadPart);
    return (ticks - 116444736000000000LL) * 100;
}

double PeakMemoryMb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return double(counters.PeakWorkingSetSize) / (1024 * 1024);
}

// The yardstick: a window with one label on the same controls, nothing else.
LRESULT CALLBACK BareProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND BareWindow(HINSTANCE instance)
{
    WNDCLASSW type{};
    type.lpfnWndProc = BareProcedure;
    type.hInstance = instance;
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = L"LumarekBareWindow";
    RegisterClassW(&type);
    const HWND window = CreateWindowW(type.lpszClassName, L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                      300, 200, nullptr, nullptr, instance, nullptr);
    CreateWindowW(L"STATIC", L"0", WS_CHILD | WS_VISIBLE, 20, 20, 100, 20, window, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// One start: the first paint of the main window ends it. Prints the wall
// clock then (run-windows.sh knows when it started wine), the time since the
// process was made, and the peak memory.
int StartupOnce(const std::string& kind)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    std::optional<LumarekProgram> program;
    HWND window = nullptr;
    if (kind == "bare") {
        window = BareWindow(instance);
    } else {
        program.emplace(instance);
        program->MainWindow().Show(SW_SHOWNORMAL);
        window = program->MainWindow().Handle();
    }
    // TForm1::Show paints at once, as a program's first window does; the
    // bare window is painted the same way, so both end at their first paint.
    UpdateWindow(window);
    const long long painted = UnixNanos();
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const long long createdNs =
        ((long long)(ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart) - 116444736000000000LL) * 100;
    std::printf("painted %lld %.2f %.2f\n", painted, double(painted - createdNs) / 1e6, PeakMemoryMb());
    std::fflush(stdout);
    return 0;
}

// Runs the window's messages until `done` or `limit`; `seen` after each one.
// `done` is looked at after each message, and every `poll` where it can
// come true without one (the idle phase must not be woken).
template <class Done, class Seen> void RunMessages(Done done, Seen seen, Nanos limit, Nanos poll = Nanos::max())
{
    const Nanos until = SteadyNow() + limit;
    while (!done() && SteadyNow() < until) {
        const Nanos left = std::min(until - SteadyNow(), poll);
        const auto wait = DWORD(std::max<Nanos::rep>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            seen(message);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string kind = Option(argc, argv, "startup", ""); !kind.empty())
        return StartupOnce(kind);
    const int runs = std::max(1, std::atoi(Option(argc, argv, "runs", "2").c_str()));
    const int ticks = std::clamp(std::atoi(Option(argc, argv, "ticks", "40").c_str()), 2, 256);
    const int idleSeconds = std::max(1, std::atoi(Option(argc, argv, "idle", "10").c_str()));

    OutputWatch watch;
    const auto [bufferFrames, keptFrames] = DeviceBufferFrames();
    watch.bufferSeconds = double(keptFrames) / EndpointStream::OutputRate;
    std::printf("device buffer\t%d frames = %.1f ms, %d kept queued = %.1f ms\n", bufferFrames,
                1000.0 * bufferFrames / EndpointStream::OutputRate, keptFrames, 1000 * watch.bufferSeconds);
    std::printf("driven\tthe real window (TForm1), its Timer and its sound, in this process\n");

    LumarekProgram program(GetModuleHandleW(nullptr), [] { return 0u; }); // r = 0: the release comes on the last tick
    TForm1& form = program.MainWindow();
    form.Show(SW_SHOWNORMAL);
    form.MediaPlayer().SetMixObserver(&watch);
    // As a racer would: Start a moment after the window is up.
    RunMessages([] { return false; }, [](const MSG&) {}, 1s);

    std::vector<double> tickError, drift, beepOutput, startOutput, wantedMs;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) // every countdown after the first meets a stream that has gone
            RunMessages([&] { return watch.SinceLastBuffer() > 1s; }, [](const MSG&) {}, 15s, 10ms);
        {
            const std::lock_guard guard(watch.lock);
            watch.beeps.clear();
            watch.startSounds.clear();
        }
        form.Countdown().LightDelay = 0;
        form.Countdown().Time1 = TickNumber(ticks - 1);
        const Nanos clicked = SteadyNow();
        form.StartStop();
        wantedMs.push_back(Ms(SteadyNow() - clicked));
        const Nanos t0 = form.Timer().Schedule().BeatStart();
        std::vector<Nanos> came;
        RunMessages([&] { return !form.Countdown().Running; },
                    [&](const MSG& message) {
                        const Nanos tick = form.Timer().Schedule().TickCame();
                        if (message.message == BeatTimer::TickMessage && (came.empty() || came.back() != tick))
                            came.push_back(tick);
                    },
                    Nanos((ticks + 4) * TickInterval));
        for (std::size_t k = 0; k < came.size(); ++k)
            tickError.push_back(Ms(came[k] - (t0 + std::int64_t(k + 1) * TickInterval)));
        if (!came.empty())
            drift.push_back(Ms(came.back() - (t0 + std::int64_t(came.size()) * TickInterval)));
        RunMessages([] { return false; }, [](const MSG&) {}, 300ms); // the last sounds reach the mixer
        const std::lock_guard guard(watch.lock);
        for (std::size_t k = 0; k < std::min(came.size(), watch.beeps.size()); ++k)
            beepOutput.push_back(Ms(watch.beeps[k] - came[k]));
        if (!watch.startSounds.empty() && !came.empty())
            startOutput.push_back(Ms(watch.startSounds.front() - came.back()));
        std::printf("countdown %d\t%zu ticks, %zu beeps mixed\n", run + 1, came.size(), watch.beeps.size());
    }
    // The stream goes a few seconds after the start sound has ended.
    const Nanos lastSound = SteadyNow();
    RunMessages([&] { return watch.SinceLastBuffer() > 1s; }, [](const MSG&) {}, 15s, 10ms);
    std::printf("stream gone after the last countdown\t%.1f s\n", Seconds(SteadyNow() - lastSound) - 1);

    Print("tick error (ms)", Summarise(tickError));
    Print("drift at the last tick (ms)", Summarise(drift));
    Print("beep: tick to device output (ms)", Summarise(beepOutput));
    Print("start sound: tick to device output (ms)", Summarise(startOutput));
    Print("Start: time in StartStop (ms)", Summarise(wantedMs));

    // run-windows.sh counts what the idle program costs meanwhile; this
    // thread sleeps in the window's own wait, woken only by its messages.
    std::printf("idle begins\n");
    std::fflush(stdout);
    RunMessages([] { return false; }, [](const MSG&) {}, std::chrono::seconds(idleSeconds));
    form.MediaPlayer().SetMixObserver(nullptr);
    return 0;
}
