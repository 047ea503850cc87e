// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows build measured as a racer meets it: the real window (TForm1
// with its Timer and its sound) runs series of countdowns whose release
// falls on the last tick, then sits idle with the window open, and idle with
// a countdown paused. It only tells what happens, a line an event
// ("name<TAB>values", times on the wall clock in nanoseconds since 1970, as
// the Linux side's clock reads them); `lumarek_bench wine`, which runs it
// under Wine, loads the machine, stops the process, counts its threads'
// context switches and reads the beat from a recording of the output against
// the same yardstick and with the same figures as the Linux benchmark.
// With --faults it then runs the fault rows one at a time as lumarek_bench
// asks for them in DIR (bench/fault_rows.h): each row's countdown, told as
// the others', pressing Stop or Pauza where the row says, while
// lumarek_bench upsets the sound server from outside.
//   lumarek_win_bench.exe [--runs N] [--ticks N] [--idle S] [--faults DIR]
//   lumarek_win_bench.exe --startup app|bare   one start-up to first paint

#include "app/windows/lumarek_program.h"
#include "sound/wasapi/endpoint_stream.h"
#include "sound/wasapi/wasapi_device.h"
#include "win/beat_timer.h"
#include "win/win_rig.h"

#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == "--" + name)
            return argv[i + 1];
    return fallback;
}

// The device's buffer, and how much of it the sound keeps queued.
std::pair<int, int> DeviceBufferFrames()
{
    std::pair<int, int> frames{0, 0};
    std::thread([&frames] {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        {
            EndpointStream probe;
            if (probe.Open().empty())
                frames = {probe.BufferFrames(), WasapiDevice::KeptFrames(probe)};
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

// A time of the steady clock on the wall clock, read at once: the two run at
// rates apart by some ppm, which a conversion made long after would carry.
long long OnWallClock(Nanos steady) { return UnixNanos() - (SteadyNow() - steady).count(); }

void Tell(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void Tell(const char* name, const char* value)
{
    std::printf("%s\t%s\n", name, value);
    std::fflush(stdout);
}

void Tell(const char* name, long long value)
{
    std::printf("%s\t%lld\n", name, value);
    std::fflush(stdout);
}

void Tell(const char* name, long long value, long long more)
{
    std::printf("%s\t%lld\t%lld\n", name, value, more);
    std::fflush(stdout);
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
// clock then (lumarek_bench wine knows when it started wine), the time since the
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
    const long long createdNs = ((long long)(ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart)
                                 - 116444736000000000LL)
        * 100;
    std::printf("painted %lld %.2f %.2f\n", painted, double(painted - createdNs) / 1e6, PeakMemoryMb());
    std::fflush(stdout);
    return 0;
}

// Runs the window's messages until `done` or `limit`; `seen` after each one.
// `done` is looked at after each message, and every `poll` where it can
// come true without one (the idle phase must not be woken).
template <class Done, class Seen>
void RunMessages(Done done, Seen seen, Nanos limit, Nanos poll = Nanos::max())
{
    const Nanos until = SteadyNow() + limit;
    while (!done() && SteadyNow() < until) {
        const Nanos left = std::min(until - SteadyNow(), poll);
        const auto wait = DWORD(
            std::max<Nanos::rep>(1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            seen(message);
        }
    }
}

// The window thread held busy 0.4 s from 0.3 s after a tick: across the next.
void CALLBACK HoldWindowThread(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    Sleep(400);
}

// Stop or Pauza pressed `beforeMs` before beat `beat` (0: the release).
struct Press {
    bool pauza = false;
    int beat = 0;
    int beforeMs = 0;
};

// One countdown of `ticks` ticks, its release on the last; `onTick` is told
// how many ticks it has had as each comes. Tells its Start, its release's
// beat, each tick, the press and its end. Unless `afterGoneStream`, it
// starts at once.
template <class OnTick>
void Countdown(TForm1& form, int ticks, OnTick onTick, std::optional<Press> press = std::nullopt,
               bool afterGoneStream = true)
{
    // Each countdown meets a stream that has gone, as a racer's next does.
    if (afterGoneStream)
        RunMessages([&] { return !form.MediaPlayer().StreamOpen(); }, [](const MSG&) {}, 15s, 10ms);
    form.Countdown().TakeLightDelay(0);
    form.Countdown().TakeTime1(TickNumber(ticks - 1));
    form.StartStop();
    const Nanos start = form.Timer().Schedule().BeatStart();
    Tell("countdown", OnWallClock(start));
    // The sequencer counts its ticks from 0, the first a beat after Start.
    const int release = int(form.Countdown().ReleaseTime()) + 1;
    Tell("release", release);
    Nanos pressAt = Nanos::max(), pressed = Nanos::max();
    const bool pauza = press && press->pauza;
    if (press)
        pressAt = start + (press->beat > 0 ? press->beat : release) * TickInterval
            - std::chrono::milliseconds(press->beforeMs);
    const auto pressNow = [&] {
        if (SteadyNow() + 2ms < pressAt)
            return;
        while (SteadyNow() < pressAt) {}
        pressed = SteadyNow();
        pressAt = Nanos::max();
        if (pauza)
            form.Paused();
        else
            form.StartStop();
        Tell("pressed", OnWallClock(pressed), form.Countdown().ImpulseCount() > form.Countdown().ReleaseTime());
    };
    int came = 0;
    Nanos last{};
    RunMessages(
        [&] {
            pressNow();
            // A paused countdown ends with a Stop.
            if (form.Countdown().Phase() == CountdownPhase::Paused && SteadyNow() - pressed > 1s)
                form.StartStop();
            return !form.Countdown().Running();
        },
        [&](const MSG& message) {
            const Nanos tick = form.Timer().Schedule().TickCame();
            if (message.message != BeatTimer::TickMessage || tick == last)
                return;
            last = tick;
            Tell("tick", OnWallClock(tick));
            onTick(++came);
        },
        Nanos((ticks + 16) * TickInterval), press ? Nanos(1ms) : Nanos::max());
    Tell("end", UnixNanos());
}

// A box's text on one line of the log.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The fault rows, each as lumarek_bench asks once it listens: the file
// row.N of `folder` holds "TICKS PRESS BEAT BEFORE" (PRESS none, stop or
// pauza; BEAT 0: the release), or "end". Every box is told and answered at
// once, as a racer would.
void FaultRows(TForm1& form, const std::string& folder)
{
    rig::BoxWatcher boxes;
    boxes.onBox = [](const rig::Box& box) {
        Tell("box", OneLine(box.text).c_str());
        return true;
    };
    Tell("faults begin");
    for (int row = 1;; ++row) {
        const std::string asked = "Z:" + folder + "/row." + std::to_string(row);
        RunMessages([&] { return GetFileAttributesA(asked.c_str()) != INVALID_FILE_ATTRIBUTES; }, [](const MSG&) {},
                    10min, 10ms);
        std::ifstream in(asked);
        int ticks = 0;
        std::string press;
        Press at;
        if (!(in >> ticks >> press >> at.beat >> at.beforeMs))
            break;
        at.pauza = press == "pauza";
        Countdown(
            form, std::clamp(ticks, 2, 246), [](int) {}, press == "none" ? std::nullopt : std::optional<Press>(at),
            false);
        Tell("row end");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string kind = Option(argc, argv, "startup", ""); !kind.empty())
        return StartupOnce(kind);
    const int runs = std::max(1, std::atoi(Option(argc, argv, "runs", "2").c_str()));
    const int ticks = std::clamp(std::atoi(Option(argc, argv, "ticks", "40").c_str()), 2, 246);
    const int idleSeconds = std::max(1, std::atoi(Option(argc, argv, "idle", "10").c_str()));
    const std::string faults = Option(argc, argv, "faults", "");

    const auto [bufferFrames, keptFrames] = DeviceBufferFrames();
    std::printf("device buffer\t%d frames = %.1f ms, %d kept queued = %.1f ms\n", bufferFrames,
                1000.0 * bufferFrames / EndpointStream::OutputRate, keptFrames,
                1000.0 * keptFrames / EndpointStream::OutputRate);

    LumarekProgram program(GetModuleHandleW(nullptr), [] { return 0u; }); // r = 0: the release comes on the last tick
    TForm1& form = program.MainWindow();
    form.Show(SW_SHOWNORMAL);
    // As a racer would: Start a moment after the window is up.
    RunMessages([] { return false; }, [](const MSG&) {}, 1s);

    const auto nothing = [](int) {};
    for (const char* series : {"idle", "loaded"}) {
        Tell("series", series);
        RunMessages([] { return false; }, [](const MSG&) {}, 500ms); // the load comes up meanwhile
        for (int run = 0; run < runs; ++run)
            Countdown(form, ticks, nothing);
        RunMessages([] { return false; }, [](const MSG&) {}, 1500ms); // the start sound dies away
        Tell("series end");
    }
    // The window thread held across every fifth tick, as on Linux.
    Tell("series", "held");
    for (int run = 0; run < runs; ++run)
        Countdown(form, ticks, [](int came) {
            if (came % 5 == 2)
                SetTimer(nullptr, 0, 300, HoldWindowThread);
        });
    RunMessages([] { return false; }, [](const MSG&) {}, 1500ms);
    Tell("series end");
    // Each stopped from outside half a beat after its sixth tick.
    Tell("series", "stall");
    for (int stall = 0; stall < 2; ++stall)
        Countdown(form, std::max(ticks, 24), [&](int came) {
            if (came == 6)
                Tell("stall", stall);
        });
    RunMessages([] { return false; }, [](const MSG&) {}, 1500ms);
    Tell("series end");

    // The idle costs are counted from outside; this thread sleeps in the
    // window's own wait meanwhile, woken only by its messages.
    RunMessages([&] { return !form.MediaPlayer().StreamOpen(); }, [](const MSG&) {}, 30s, 10ms);
    Tell("idle begins", form.MediaPlayer().StreamOpen() ? 1 : 0);
    RunMessages([] { return false; }, [](const MSG&) {}, std::chrono::seconds(idleSeconds + 2));
    // A countdown of a minute, paused after a few beats.
    form.Countdown().TakeLightDelay(0);
    form.Countdown().TakeTime1(TickNumber(120));
    form.StartStop();
    RunMessages([] { return false; }, [](const MSG&) {}, 1750ms);
    form.Paused();
    RunMessages([&] { return !form.MediaPlayer().StreamOpen(); }, [](const MSG&) {}, 30s, 10ms);
    Tell("paused begins", form.MediaPlayer().StreamOpen() ? 1 : 0);
    RunMessages([] { return false; }, [](const MSG&) {}, std::chrono::seconds(idleSeconds + 2));
    if (form.Countdown().Running())
        form.StartStop();
    if (!faults.empty())
        FaultRows(form, faults);
    Tell("done");
    return 0;
}
