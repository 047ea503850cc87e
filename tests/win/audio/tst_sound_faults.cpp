// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows sound under real faults of the sound server it plays into (a
// private PulseAudio under Wine, upset and recorded on the host by
// host-upset.py; sound-server.sh own): the sink suspended and the server
// stopped across a beat and the release, the server killed and started
// again, the stream removed, Stop shortly before a beat. What the null sink
// played is judged against the beat's grid on the steady clock, as the
// Linux test of the same faults judges it (tst_sound_server).

#include "sound/windows_sound.h"

#include "support/error_reports.h"
#include "support/heard_beat.h"
#include "support/sound_session_probe.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string StartWav() { return Environment("LUMAREK_DATA") + "/start.wav"; }

// The host's file system, as Wine shows it.
std::string Windows(const std::string& unixPath) { return "Z:" + unixPath; }

bool Exists(const std::string& unixPath)
{
    return GetFileAttributesA(Windows(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

double SteadySeconds(Nanos at) { return double(at.count()) / 1e9; }

void SleepUntil(Nanos at) { std::this_thread::sleep_until(std::chrono::steady_clock::time_point(at)); }

// host-upset.py, run on the host beside the test's own server.
class Host {
public:
    static bool Here() { return !Environment("LUMAREK_HOST_UPSET").empty(); }

    // `action` at `when`; Wine does not wait for a host process, so its end
    // is read from a file (Done).
    std::string At(Nanos when, const std::string& action)
    {
        const std::string done = Named("done");
        char time[32];
        std::snprintf(time, sizeof time, "%.6f", SteadySeconds(when));
        Spawn("at " + std::string(time) + " " + done + " " + action);
        return done;
    }
    struct Outcome {
        Nanos begun{};
        int code = -1;
    };
    // Waits for the action to have run.
    static Outcome Done(const std::string& done, Nanos limit = 10s)
    {
        const Nanos until = SteadyNow() + limit;
        while (!Exists(done) && SteadyNow() < until)
            std::this_thread::sleep_for(5ms);
        Outcome outcome;
        std::ifstream file(Windows(done));
        double begun = 0, ended = 0;
        if (file >> begun >> ended >> outcome.code)
            outcome.begun = Nanos(std::llround(begun * 1e9));
        return outcome;
    }
    // Records what the null sink plays until Stop.
    class Recording {
    public:
        static constexpr double Rate = 44100;
        Recording(Host& host, const std::string& name) : path_(host.Named(name) + ".raw")
        {
            host.Spawn("record " + path_);
        }
        // Its onsets, at times on the steady clock; empty when the recorder gave nothing.
        struct Heard {
            double at; // steady clock, seconds
            double length;
        };
        std::vector<Heard> Stop()
        {
            std::ofstream(Windows(path_ + ".stop")) << "\n";
            const Nanos until = SteadyNow() + 5s;
            while (!Exists(path_ + ".times") && SteadyNow() < until)
                std::this_thread::sleep_for(5ms);
            std::vector<std::pair<double, double>> came; // time, frames by then
            std::ifstream times(Windows(path_ + ".times"));
            for (double at = 0, frames = 0; times >> at >> frames;)
                came.emplace_back(at, frames);
            // A frame was played before each block after it came, so the
            // least of those bounds over the next blocks is when: a sink
            // that stood still (suspended) leaves a gap the recording does
            // not show, and only blocks before the next gap count.
            std::vector<Heard> heard;
            for (const Onset& onset : RecordedOnsets(Windows(path_), Rate)) {
                const double frame = onset.at * Rate;
                double at = INFINITY;
                for (const auto& [time, frames] : came)
                    if (frames > frame && frames - frame < 0.3 * Rate)
                        at = std::min(at, time - (frames - frame) / Rate);
                if (std::isfinite(at))
                    heard.push_back({at, onset.length});
            }
            return heard;
        }

    private:
        std::string path_;
    };

private:
    // Each file of the host's once in the run: a file's presence is an answer.
    std::string Named(const std::string& name)
    {
        static int made = 0;
        return work_ + "/" + name + "." + std::to_string(++made);
    }
    void Spawn(const std::string& arguments)
    {
        const std::string line = "/usr/bin/python3 " + tool_ + " " + arguments;
        std::wstring command(line.begin(), line.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        REQUIRE(
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

    std::string tool_ = Environment("LUMAREK_HOST_UPSET");
    std::string work_ = Environment("LUMAREK_HOST_WORK");
};

// The sound open with a stream running into the sink, past the first two
// seconds in which an idle sink holds a new stream.
struct Listened {
    Reports reports;
    WindowsSound sound;
    Listened()
    {
        sound.SetErrorReport(reports.Collect());
        REQUIRE(sound.Open(StartWav()) == "");
        sound.SetStreamWanted(true);
        const Nanos until = SteadyNow() + 3s;
        while (!sound.StreamOpen() && SteadyNow() < until)
            std::this_thread::sleep_for(5ms);
        REQUIRE(sound.StreamOpen());
        SoundSessionProbe(sound).SimpleBeep({SteadyNow(), 0ms});
        std::this_thread::sleep_for(3000ms);
    }
    ~Listened() { sound.SetStreamWanted(false); }
};

// A beat: its ticks as the window lays them, each tick's sounds when the
// tick before comes, the release's start sound on tick `release` (0: none).
struct Beat {
    Nanos start = SteadyNow() + 200ms;
    Nanos Tick(int k) const { return start + k * TickInterval; }
    void Run(SoundSession& sound, int ticks, int release, const std::function<void(int)>& onTick = {}) const
    {
        SoundSessionProbe(sound).LayTick({0, release == 1}, {start, TickInterval});
        for (int k = 1; k < ticks; ++k) {
            SleepUntil(Tick(k));
            if (onTick)
                onTick(k);
            SoundSessionProbe(sound).LayTick({0, release == k + 1}, {start, (k + 1) * TickInterval});
        }
        SleepUntil(Tick(ticks));
        if (onTick)
            onTick(ticks);
    }
};

// The heard sounds of the beat: each one's distance from its nearest tick,
// less where the ticks before `upset` were heard (the output's own
// delay, which Wine does not report).
struct Judged {
    struct Sound {
        int tick;
        double offMs;
        double lengthMs;
    };
    std::vector<Sound> sounds;
    double delayMs = 0;
    std::string text;

    Judged(const std::vector<Host::Recording::Heard>& heard, const Beat& beat, int upset, double delay = NAN)
    {
        std::vector<double> before;
        for (const auto& h : heard) {
            const double ticks = (h.at - SteadySeconds(beat.start)) / 0.5;
            const int k = int(std::lround(ticks));
            if (k < 1)
                continue; // Listened's first sound, on no beat
            sounds.push_back({k, (ticks - k) * 500, h.length * 1000});
            if (k >= 1 && k < upset)
                before.push_back((ticks - k) * 500);
        }
        if (std::isnan(delay)) {
            std::sort(before.begin(), before.end());
            delay = before.empty() ? 0 : before[before.size() / 2];
        }
        delayMs = delay;
        std::ostringstream out;
        out.precision(1);
        out << std::fixed << "output's delay " << delayMs << " ms; tick:off+length, ms:";
        for (Sound& s : sounds) {
            s.offMs -= delayMs;
            out << " " << s.tick << ":" << s.offMs << "+" << s.lengthMs;
        }
        text = out.str();
    }
    bool Heard(int tick, double withinMs) const
    {
        return std::any_of(sounds.begin(), sounds.end(),
                           [&](const Sound& s) { return s.tick == tick && std::abs(s.offMs) <= withinMs; });
    }
};

constexpr double BeepMs = 70;         // the simple beep
constexpr double StartSoundMs = 1000; // start.wav is longer than this

} // namespace

// The sink suspended or the server stopped over a beat, or over the
// release: a sound is heard on its beat or not at all, whole, and no start
// sound comes after the release's moment has gone.
TEST_CASE("a stalled output: every sound on its beat or not heard, and no start sound after the release")
{
    if (!Host::Here())
        return;
    struct Row {
        const char* name;
        const char* upset;
        const char* resume;
        int forMs;
        bool release; // the start sound on the sixth tick
    };
    const Row rows[] = {
        {"sink suspended across a beat", "suspend", "resume", 1300, false},
        {"sink suspended across the release", "suspend", "resume", 1300, true},
        {"server stopped 1 s across a beat", "stop", "continue", 1000, false},
        {"server stopped 3 s across a beat", "stop", "continue", 3000, false},
        {"server stopped 1 s across the release", "stop", "continue", 1000, true},
        {"server stopped 3 s across the release", "stop", "continue", 3000, true},
    };
    Host host;
    constexpr int Upset = 6;
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        Host::Recording recording(host, "stall");
        Listened run;
        std::this_thread::sleep_for(300ms);
        const Beat beat;
        const Nanos upsetAt = beat.Tick(Upset) - 250ms;
        const std::string upset = host.At(upsetAt, row.upset);
        const std::string resume = host.At(upsetAt + std::chrono::milliseconds(row.forMs), row.resume);
        const int ticks = row.release ? Upset : Upset + 2 + row.forMs / 500 + 4;
        beat.Run(run.sound, ticks, row.release ? Upset : 0);
        CHECK(Host::Done(upset).code == 0);
        CHECK(Host::Done(resume).code == 0);
        std::this_thread::sleep_for(row.release ? 2000ms : 500ms);
        const Judged judged(recording.Stop(), beat, Upset);
        MESSAGE(std::string(row.name), ": ", judged.text);
        REQUIRE(judged.sounds.size() >= Upset - 1);
        for (const Judged::Sound& s : judged.sounds) {
            CAPTURE(judged.text);
            // Whole where heard: a beep, or the start sound at the release.
            const bool start = s.lengthMs > StartSoundMs;
            CHECK(std::abs(s.offMs) <= 5.0);
            if (start)
                CHECK((row.release && s.tick == Upset));
            else
                CHECK(std::abs(s.lengthMs - BeepMs) <= 5.0);
        }
    }
}

// A new stream's line through Wine's stepped clock rises by up to 2 ms over
// its first seconds, as readings come nearer its steps, and the beat eases
// after it: its beats lie within 2.2 ms of the grid, printed by each row.
// A stream anchored off the grid lay 4 to 39 ms from it, which this bound
// still finds.
constexpr double NewStreamOffMs = 3.0;

// The server ends the program's stream shortly before a beat, as when a
// device goes: a new stream, and every beat from the next one on the grid.
TEST_CASE("a removed stream: every beat from the next one heard on the grid")
{
    if (!Host::Here())
        return;
    Host host;
    constexpr int Upset = 6, Ticks = 14;
    for (int beforeMs : {10, 30, 50, 100, 150}) {
        CAPTURE(beforeMs);
        Host::Recording recording(host, "removed");
        Listened run;
        std::this_thread::sleep_for(300ms);
        const Beat beat;
        const std::string removal = host.At(beat.Tick(Upset) - std::chrono::milliseconds(beforeMs), "remove");
        beat.Run(run.sound, Ticks, 0);
        const Host::Outcome removed = Host::Done(removal);
        CHECK(removed.code == 0);
        std::this_thread::sleep_for(500ms);
        const Judged judged(recording.Stop(), beat, Upset);
        MESSAGE(beforeMs, " ms before a beat (removed ", SteadySeconds(beat.Tick(Upset) - removed.begun) * 1000,
                " ms before it): ", judged.text);
        CAPTURE(judged.text);
        CHECK(run.reports.Seen().empty());
        for (int k = Upset + 1; k <= Ticks; ++k) {
            CAPTURE(k);
            CHECK(judged.Heard(k, NewStreamOffMs));
        }
        for (const Judged::Sound& s : judged.sounds)
            CHECK(std::abs(s.offMs) <= NewStreamOffMs);
    }
}

// Stop (Pauza is the same to the sound) shortly before a beat or the
// release: after it no more is heard than the output held, and a start
// sound only where it could no longer be taken back, when the window shows
// the release.
TEST_CASE("Stop and Pauza shortly before a beat and the release")
{
    if (!Host::Here())
        return;
    Host host;
    constexpr int Last = 6;
    constexpr double HeldMs = 35; // the output's buffer, at most
    for (bool release : {false, true}) {
        for (int beforeMs : {5, 10, 20, 40}) {
            CAPTURE(release);
            CAPTURE(beforeMs);
            Host::Recording recording(host, "stop");
            Listened run;
            std::this_thread::sleep_for(300ms);
            const Beat beat;
            const Nanos stopAt = beat.Tick(Last) - std::chrono::milliseconds(beforeMs);
            beat.Run(run.sound, Last - 1, release ? Last : 0);
            SleepUntil(stopAt);
            // As the window does: a Stop the start sound can no longer be
            // taken back from ends as the release.
            const bool silenced = run.sound.Silence();
            if (silenced)
                run.sound.TakeBack();
            std::this_thread::sleep_for(release ? 1800ms : 400ms);
            const Judged judged(recording.Stop(), beat, Last);
            double afterMs = 0;
            bool startHeard = false;
            for (const Judged::Sound& s : judged.sounds) {
                // Where each sound began and ended, from the Stop.
                const double begun = (s.tick - Last) * 500 + s.offMs + beforeMs;
                const double ended = begun + s.lengthMs;
                if (ended > 0)
                    afterMs = std::max(afterMs, ended - std::max(begun, 0.0));
                startHeard = startHeard || s.lengthMs > StartSoundMs;
            }
            MESSAGE(std::string(release ? "before the release" : "before a beat"), ", ", beforeMs,
                    " ms: ", std::string(silenced ? "silenced" : "the release given"), "; heard after it ", afterMs,
                    " ms; ", judged.text);
            CAPTURE(judged.text);
            if (silenced) {
                CHECK(!startHeard);
                CHECK(afterMs <= HeldMs);
            } else {
                // Only a start sound that had begun is beyond taking back, and it is heard whole.
                CHECK(release);
                CHECK(startHeard);
            }
        }
    }
}

// The server killed during a countdown and started again a second later:
// told once, with the system's text, and the countdown heard again on its
// grid once the server answers. Last: under Wine 8, no stream opens in
// this process after its server was killed.
TEST_CASE("a server killed and started again: told once, and heard again on the beat")
{
    if (!Host::Here())
        return;
    Host host;
    auto first = std::make_unique<Host::Recording>(host, "before");
    Listened run;
    std::this_thread::sleep_for(300ms);
    const Beat beat;
    constexpr int Upset = 6, Ticks = 18;
    const Nanos killAt = beat.Tick(Upset) - 250ms;
    const std::string kill = host.At(killAt, "kill");
    const std::string start = host.At(killAt + 1s, "start");
    std::unique_ptr<Host::Recording> second;
    std::vector<Host::Recording::Heard> heardBefore;
    Nanos answered{};
    beat.Run(run.sound, Ticks, 0, [&](int) {
        if (!second && Exists(start)) {
            const Host::Outcome outcome = Host::Done(start);
            CHECK(outcome.code == 0);
            answered = SteadyNow();
            second = std::make_unique<Host::Recording>(host, "after");
        }
    });
    CHECK(Host::Done(kill).code == 0);
    REQUIRE(second);
    heardBefore = first->Stop();
    const Judged before(heardBefore, beat, Upset);
    MESSAGE("before the kill: ", before.text);
    const Judged after(second->Stop(), beat, Upset, before.delayMs);
    MESSAGE("after the server answered ", SteadySeconds(answered - beat.start), " s into the beat: ", after.text);

    const std::vector<std::string> seen = run.reports.Seen();
    REQUIRE(seen.size() == 1);
    const std::string lost = SoundSession::OutputLost;
    CHECK(seen[0].rfind(lost + "\n", 0) == 0);
    CHECK(seen[0].size() > lost.size() + 1); // the system's text after it
    MESSAGE("told: ", seen[0]);
    REQUIRE(!after.sounds.empty());
    const Judged::Sound back = after.sounds.front();
    CAPTURE(after.text);
    CHECK(std::abs(back.offMs) <= NewStreamOffMs);
    for (const Judged::Sound& s : after.sounds)
        CHECK(std::abs(s.offMs) <= NewStreamOffMs);
}
