// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/voice_mixer.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 44100;
constexpr Nanos Lead = 12ms;

std::vector<std::int16_t> Render(VoiceMixer& mixer, int frames, Nanos now = 0s)
{
    std::vector<std::int16_t> out(std::size_t(frames) * std::size_t(mixer.Channels()), 12345);
    mixer.Render(out.data(), frames, now);
    return out;
}

int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (auto s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

constexpr int BudgetPeak = int(VoiceMixer::Budget * 32767) + 1;

// The frame each beep starts at, `bufferFrame` being the buffer's first.
struct BeepFrames : MixObserver {
    std::int64_t bufferFrame = 0;
    std::vector<std::int64_t> beeps;
    void BeepStarted(Beep, Nanos, int frame) override { beeps.push_back(bufferFrame + frame); }
    void StartSoundStarted(Nanos, int) override {}
};

} // namespace

TEST_CASE("a beep already due plays from the next buffer, then silence")
{
    VoiceMixer mixer(Rate, 2, Lead);
    CHECK(Peak(Render(mixer, 512)) == 0); // overwrites what the buffer held
    mixer.Schedule(Beep::Simple, AtOnce);
    const auto first = Render(mixer, 512);
    CHECK(Peak(first) > 0.2 * 32767);
    bool channelsAlike = true;
    for (std::size_t i = 0; i < first.size(); i += 2)
        channelsAlike = channelsAlike && first[i] == first[i + 1];
    CHECK(channelsAlike);
    Render(mixer, Rate / 10);
    CHECK(Peak(Render(mixer, 512)) == 0);
}

TEST_CASE("beeps on one tick never clip")
{
    struct Row {
        const char* name;
        int simple;
        int lamps;
    };
    const Row rows[] = {
        {"plain tick", 1, 0},         {"lamp tick", 1, 1},       {"two lamps", 1, 2},
        {"five lamps at once", 1, 5}, {"sixteen voices", 6, 10},
    };
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        VoiceMixer mixer(Rate, 2, Lead);
        for (int i = 0; i < row.simple; ++i)
            mixer.Schedule(Beep::Simple, AtOnce);
        for (int i = 0; i < row.lamps; ++i)
            mixer.Schedule(Beep::Default, AtOnce);
        const int peak = Peak(Render(mixer, Rate / 2));
        CHECK(peak <= BudgetPeak);
        CHECK(peak > 0.2 * 32767);
    }
}

TEST_CASE("the beat follows the output's clock")
{
    // Buffers asked for four at a time, as a sound server does, with up to
    // 1 ms of jitter, and ticks arriving up to 4 ms late: the beeps still lie
    // 500 ms of the clock apart, to within a tenth of a ms. When the line
    // itself moves, they follow it a little at a time.
    struct Row {
        const char* name;
        double deviceSpeed; // the device's clock against the system's
        std::string upset;
        double toleranceMs; // of each interval
    };
    const Row rows[] = {
        {"same clock", 1.0, "", 0.1},
        {"device 0.2% fast", 1.002, "", 0.1},
        {"device 0.2% slow", 0.998, "", 0.1},
        // A sound server may take the first buffer, then none for seconds.
        {"stream stalls at its start", 1.0, "stall", 0.1},
        // Both move the line by milliseconds; the beeps follow it by no more
        // than a fifth of a ms a beat.
        {"one buffer asked for 10 ms early", 1.0, "early", 0.25},
        {"server runs dry for 8 ms", 1.0, "dry", 0.25},
    };
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        const bool stall = row.upset == "stall";
        VoiceMixer mixer(Rate, 1, Lead);
        struct Starts : MixObserver {
            std::map<Nanos, std::int64_t> bufferAt; // callback time -> first frame
            std::vector<std::int64_t> simple;
            void BeepStarted(Beep kind, Nanos callbackTime, int frame) override
            {
                if (kind == Beep::Simple)
                    simple.push_back(bufferAt.at(callbackTime) + frame);
            }
            void StartSoundStarted(Nanos, int) override {}
        } starts;
        mixer.observer = &starts;
        const int buffer = 256;
        const Nanos beatStart = 60s; // the stream has run for a minute
        std::uint32_t noise = 12345;
        const auto jitter = [&](Nanos range) {
            noise = noise * 1664525u + 1013904223u;
            return Nanos(Nanos::rep(noise >> 8) % range.count());
        };
        int nextTick = 1;
        for (std::int64_t done = 0; done < Rate * 67; done += buffer) {
            const std::int64_t burstStart = done / (4 * buffer) * (4 * buffer);
            Nanos upsetBy = stall && done > 0 ? 2s : 0s;
            const std::int64_t upsetAt = std::int64_t(Rate) * 622 / 10 / buffer * buffer; // between ticks 4 and 5
            if (row.upset == "early" && done == upsetAt)
                upsetBy = -10ms;
            if (row.upset == "dry" && done >= upsetAt)
                upsetBy = 8ms;
            const Nanos now = std::chrono::duration_cast<Nanos>(
                                  std::chrono::duration<double>(double(burstStart) / (Rate * row.deviceSpeed)))
                + jitter(1ms) + upsetBy;
            const Nanos tickTime = beatStart + nextTick * TickInterval;
            if (nextTick <= 10 && now >= tickTime + jitter(4ms)) {
                mixer.Schedule(Beep::Simple, {beatStart, nextTick * TickInterval});
                if (nextTick % 2 == 0)
                    mixer.Schedule(Beep::Default, {beatStart, nextTick * TickInterval});
                ++nextTick;
            }
            starts.bufferAt[now] = done;
            Render(mixer, buffer, now);
        }
        const auto& onsets = starts.simple;
        REQUIRE(int(onsets.size()) == nextTick - 1);
        const double spacing = Rate / 2 * row.deviceSpeed;
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            CAPTURE(onsets[i] - onsets[i - 1]);
            CHECK(std::abs(double(onsets[i] - onsets[i - 1]) - spacing) < row.toleranceMs * Rate / 1000);
        }
        // Heard `Lead` after its tick, plus what the bursts run ahead.
        const Nanos stallTime = stall ? 2s : 0s;
        const double late = double(onsets[0])
            - Seconds(beatStart + TickInterval + Lead - stallTime) * Rate * row.deviceSpeed;
        CAPTURE(late);
        CHECK(late >= 0);
        CHECK(late <= 4 * buffer);
    }
}

TEST_CASE("a beep outside any beat plays at once; one whose moment has gone, never")
{
    // The output's buffers of 256 frames come as they are due. The beep is
    // asked for, for the beat at 0, just before the buffer that begins at
    // `next`: `late` after the time it is meant to be heard.
    struct Row {
        const char* name;
        bool atOnce;
        Nanos late;
        bool heard;
    };
    const Row rows[] = {
        {"at once", true, 0s, true},
        {"far ahead of the beat", false, -100 * TickInterval, true},
        {"still ahead", false, -TickInterval, true},
        {"on the buffer's first frame", false, 0s, true},
        {"2 ms late", false, 2ms, true},
        {"5 ms late", false, 5ms, false},
        {"a tick late", false, TickInterval, false},
        {"long past", false, 10 * TickInterval, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        VoiceMixer mixer(Rate, 1, Lead);
        std::int64_t frame = 0;
        const auto timeOf = [](std::int64_t f) { return Nanos(f * 1'000'000'000 / Rate); };
        const auto render = [&] {
            const auto out = Render(mixer, 256, timeOf(frame));
            frame += 256;
            return out;
        };
        while (frame < Rate)
            render();
        const Nanos next = timeOf(frame);
        mixer.Schedule(Beep::Simple, row.atOnce ? AtOnce : BeepTime{0s, next - Lead - row.late});
        int peak = 0;
        while (frame < 3 * Rate)
            peak = std::max(peak, Peak(render()));
        CHECK((peak > 0) == row.heard);
    }
}

TEST_CASE("beeps of ticks a late stream missed are not heard, those still ahead are, at their level")
{
    // The stream's first buffer comes long after Start: several ticks'
    // beeps wait, most of them past. Heard late, any of them would be off
    // the beat, and several at once one beep two or three times as loud.
    struct Row {
        const char* name;
        std::vector<int> ticks; // of each beep waiting
        int heard;              // beeps that start
        float peak;             // of full scale
    };
    const float one = VoiceMixer::VoicePeak;
    const Row rows[] = {
        {"three ticks missed", {1, 2, 3}, 0, 0},
        {"a tick with its lamp beep, then the next", {1, 1, 2}, 0, 0},
        {"one tick, its two beeps", {3, 3}, 0, 0},
        {"one past, one still ahead", {1, 4}, 1, one},
        {"the next tick's two beeps", {2, 4, 4}, 2, 2 * one},
        // Outside any beat: it plays at once.
        {"one past, one far ahead", {1, 40}, 1, one},
    };
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        VoiceMixer mixer(Rate, 1, Lead);
        struct Starts : MixObserver {
            int beeps = 0;
            void BeepStarted(Beep, Nanos, int) override { ++beeps; }
            void StartSoundStarted(Nanos, int) override {}
        } starts;
        mixer.observer = &starts;
        for (int tick : row.ticks)
            mixer.Schedule(Beep::Simple, {0s, tick * TickInterval});
        int peak = 0;
        for (Nanos now = 3 * TickInterval + 100ms; now < 3s; now += 5ms)
            peak = std::max(peak, Peak(Render(mixer, Rate / 200, now)));
        CHECK(starts.beeps == row.heard);
        CHECK(peak >= int(0.95f * row.peak * 32767));
        CHECK(peak <= int(row.peak * 32767) + 1);
    }
}

TEST_CASE("beeps split across buffers stay within the budget")
{
    VoiceMixer mixer(Rate, 1, Lead);
    mixer.Schedule(Beep::Simple, AtOnce);
    mixer.Schedule(Beep::Default, AtOnce);
    std::vector<std::int16_t> all = Render(mixer, 64);
    for (int i = 0; i < 4; ++i)
        mixer.Schedule(Beep::Default, AtOnce);
    auto rest = Render(mixer, Rate / 2);
    all.insert(all.end(), rest.begin(), rest.end());
    CHECK(Peak(all) <= BudgetPeak);
}

TEST_CASE("the start sound plays at the file's level and the beeps give way under it")
{
    enum class Beeps { Silenced, Lowered, AtTheirLevel };
    struct Row {
        const char* name;
        bool square;
        double level; // of the start sound, of full scale
        Beeps beeps;
    };
    const Row rows[] = {
        {"full-scale square", true, 32767.0 / 32768.0, Beeps::Silenced},
        {"full-scale sine", false, 32767.0 / 32768.0, Beeps::Lowered},
        {"quarter-scale sine", false, 0.25, Beeps::AtTheirLevel},
    };
    const int channels = 2;
    const std::size_t soundFrames = Rate / 2;
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        std::vector<std::int16_t> file(soundFrames * channels);
        for (std::size_t f = 0; f < soundFrames; ++f) {
            const double wave = std::sin(2 * 3.14159265358979 * 440.0 * double(f) / Rate);
            const double shape = row.square ? (wave < 0 ? -1.0 : 1.0) : wave;
            for (int c = 0; c < channels; ++c)
                file[f * channels + std::size_t(c)] = std::int16_t(std::lround(32768.0 * row.level * shape));
        }
        VoiceMixer mixer(Rate, channels, Lead);
        mixer.SetStartSound(std::make_shared<StartSound>(file, channels));
        Render(mixer, 256); // the stream runs
        // The release tick: its beep, five lamps' beeps and the start sound.
        mixer.ScheduleStartSound(AtOnce);
        mixer.Schedule(Beep::Simple, AtOnce);
        for (int i = 0; i < 5; ++i)
            mixer.Schedule(Beep::Default, AtOnce);
        CHECK(mixer.StartSoundPlaying());
        const auto out = Render(mixer, Rate);
        CHECK(!mixer.StartSoundPlaying());
        // All start at the first frame of the buffer.
        const std::size_t beepFrames = mixer.Waveform(Beep::Default).size();
        int mostBeep = 0;
        bool fileLevelAfterBeeps = true, clipped = false;
        for (std::size_t i = 0; i < file.size(); ++i) {
            const int beep = std::abs(int(out[i]) - int(file[i]));
            if (i / channels < beepFrames)
                mostBeep = std::max(mostBeep, beep);
            else
                fileLevelAfterBeeps = fileLevelAfterBeeps && beep == 0;
            clipped = clipped || (std::abs(int(out[i])) >= 32767 && std::abs(int(file[i])) < 32767);
        }
        CAPTURE(mostBeep);
        CHECK(fileLevelAfterBeeps);
        CHECK(!clipped);
        switch (row.beeps) {
        case Beeps::Silenced: CHECK(mostBeep == 0); break;
        case Beeps::Lowered: CHECK(mostBeep < 0.01 * 32767); break;
        case Beeps::AtTheirLevel: CHECK(mostBeep > 0.2 * 32767); break;
        }
        // The beeps of a later tick are heard as loud as ever.
        mixer.Schedule(Beep::Simple, AtOnce);
        CHECK(Peak(Render(mixer, 4096)) > 0.2 * 32767);
    }
}

TEST_CASE("sounds laid a tick ahead: heard on their frame or not at all, withdrawn until they begin, cut at Stop")
{
    // A steady output of 256-frame buffers, each asked for as it is due; a
    // stall leaves out the buffers of a span. Sounds are laid at `layAtMs`
    // for 500 ms ("b" a simple beep, "S" the start sound), or for 1000 ms
    // ("b2", "S2"). Heard: each onset, in ms of the output; "missed" where a
    // start sound was dropped as late, "released" where Stop found it begun.
    // Nothing is heard from `quietFromMs` on.
    struct Row {
        std::string name;
        std::string laid;
        int layAtMs;
        int withdrawAtMs; // withdraws what is meant for after then; -1 none
        int silenceAtMs;  // Stop; -1 none
        int stallFromMs, stallToMs;
        std::string heard;
        int quietFromMs = 1500;
    };
    const Row rows[] = {
        {"a beep on its frame", "b", 0, -1, -1, 0, 0, "b500"},
        {"the start sound on the beep's frame", "b S", 0, -1, -1, 0, 0, "b500 S500"},
        {"withdrawn before its time", "b S", 0, 200, -1, 0, 0, ""},
        {"withdrawn once it has begun: plays on", "b S", 0, 520, -1, 0, 0, "b500 S500"},
        {"withdrawn at one beat, the next kept", "b b2", 0, 600, -1, 0, 0, "b500"},
        {"a stall past its time drops it", "b S", 0, -1, -1, 300, 700, "missed"},
        {"a stall that ends before it changes nothing", "b", 0, -1, -1, 300, 450, "b500"},
        {"a stall drops only what it passed", "b b2", 0, -1, -1, 300, 700, "b1000"},
        // Asked for before their time, taken by the audio thread only after it.
        {"laid during a stall past their time: not heard", "b S", 400, -1, -1, 300, 1300, "missed"},
        {"laid during a stall across the release: the next beat kept", "b S b2", 400, -1, -1, 300, 900, "b1000 missed"},
        {"a stall through a beep that has begun cuts it", "b", 0, -1, -1, 510, 700, "b500", 700},
        {"a stall through the start sound cuts it", "b S", 0, -1, -1, 520, 700, "b500 S500", 700},
        {"Stop before their time", "b S", 0, -1, 200, 0, 0, ""},
        {"Stop while a beep plays cuts it", "b", 0, -1, 520, 0, 0, "b500", 530},
        {"Stop once the start sound has begun: it plays on", "b S", 0, -1, 520, 0, 0, "b500 S500 released", 610},
        {"Stop a tick ahead of the start sound", "b S2", 0, -1, 520, 0, 0, "b500", 530},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        std::vector<std::int16_t> file(std::size_t(Rate) / 10, 1000);
        VoiceMixer mixer(Rate, 1, Lead);
        mixer.SetStartSound(std::make_shared<StartSound>(file, 1));
        struct Onsets : MixObserver {
            std::int64_t bufferFrame = 0;
            std::string heard;
            void Add(const std::string& what) { heard += (heard.empty() ? "" : " ") + what; }
            void Add(char kind, int frame)
            {
                Add(std::string(1, kind) + std::to_string(std::lround(double(bufferFrame + frame) * 1000 / Rate)));
            }
            void BeepStarted(Beep, Nanos, int frame) override { Add('b', frame); }
            void StartSoundStarted(Nanos, int frame) override { Add('S', frame); }
        } onsets;
        mixer.observer = &onsets;
        const auto timeOf = [](std::int64_t frame) { return Nanos(frame * 1'000'000'000 / Rate); };
        const auto ms = [](int n) { return std::chrono::milliseconds(n); };
        Render(mixer, 256, 0s); // the stream runs
        bool laid = false, withdrawn = false, silenced = false, released = false;
        std::int64_t lastHeard = -1;
        // The output's frames run on through a stall; no buffer is asked for meanwhile.
        for (std::int64_t frame = 256; frame < Rate * 3 / 2; frame += 256) {
            const Nanos now = timeOf(frame);
            if (!laid && now >= ms(row.layAtMs)) {
                laid = true;
                std::istringstream sounds(row.laid);
                for (std::string sound; sounds >> sound;) {
                    const BeepTime at{0s, sound.size() > 1 ? 1000ms - Lead : 500ms - Lead};
                    if (sound[0] == 'b')
                        mixer.Schedule(Beep::Simple, at);
                    else
                        mixer.ScheduleStartSound(at);
                }
            }
            if (row.withdrawAtMs >= 0 && !withdrawn && now >= ms(row.withdrawAtMs)) {
                withdrawn = true;
                mixer.Withdraw(Nanos::min(), now);
            }
            if (row.silenceAtMs >= 0 && !silenced && now >= ms(row.silenceAtMs)) {
                silenced = true;
                released = !mixer.Silence();
            }
            if (now >= ms(row.stallFromMs) && now < ms(row.stallToMs))
                continue;
            onsets.bufferFrame = frame;
            const auto out = Render(mixer, 256, now);
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out[i] != 0)
                    lastHeard = frame + std::int64_t(i);
        }
        if (mixer.TakeStartSoundMissed())
            onsets.Add("missed");
        if (released)
            onsets.Add("released");
        CHECK(onsets.heard == row.heard);
        CHECK(timeOf(lastHeard) < ms(row.quietFromMs));
        CHECK(!mixer.TakeStartSoundMissed()); // told once
    }
}

TEST_CASE("a start sound still playing or waiting for its time plays on")
{
    std::vector<std::int16_t> file(std::size_t(Rate) * 2, 1000);
    VoiceMixer mixer(Rate, 2, Lead);
    mixer.ScheduleStartSound(AtOnce); // none given: nothing to play
    CHECK(!mixer.StartSoundPlaying());
    mixer.SetStartSound(std::make_shared<StartSound>(file, 2));
    Render(mixer, 256);
    mixer.ScheduleStartSound(AtOnce);
    Render(mixer, Rate / 2);
    mixer.ScheduleStartSound(AtOnce); // half way: not restarted
    Render(mixer, Rate / 2 - 1);
    CHECK(mixer.StartSoundPlaying());
    Render(mixer, 1);
    CHECK(!mixer.StartSoundPlaying()); // a second long, from its first frame on
}

TEST_CASE("the start sound starts on the frame of its tick's beep")
{
    // The release tick beeps and starts the sound; the two may reach the
    // mixer in one buffer or in two, and the buffers come in bursts.
    struct Row {
        const char* name;
        int buffersBetween; // from the beep's request to the start sound's
        bool soundFirst;
    };
    const Row rows[] = {
        {"in one buffer, beep first", 0, false},
        {"in one buffer, sound first", 0, true},
        {"the sound a buffer later", 1, false},
        {"the sound two buffers later", 2, false},
    };
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        VoiceMixer mixer(Rate, 2, Lead);
        mixer.SetStartSound(std::make_shared<StartSound>(std::vector<std::int16_t>(std::size_t(Rate), 1000), 2));
        struct Starts : MixObserver {
            std::map<Nanos, std::int64_t> bufferAt;
            std::vector<std::int64_t> beeps, sounds;
            void BeepStarted(Beep, Nanos callbackTime, int frame) override
            {
                beeps.push_back(bufferAt.at(callbackTime) + frame);
            }
            void StartSoundStarted(Nanos callbackTime, int frame) override
            {
                sounds.push_back(bufferAt.at(callbackTime) + frame);
            }
        } starts;
        mixer.observer = &starts;
        const int buffer = 128;
        const Nanos beatStart = 10s;
        const int releaseTick = 7;
        bool ticked = false;
        int pending = -1; // buffers until the start sound is asked for
        std::vector<std::int16_t> heard;
        for (std::int64_t done = 0; done < Rate * 15; done += buffer) {
            const std::int64_t burstStart = done / (4 * buffer) * (4 * buffer);
            const Nanos now = std::chrono::duration_cast<Nanos>(
                                  std::chrono::duration<double>(double(burstStart) / Rate))
                + Nanos((done / buffer) % 3 * 200'000);
            const BeepTime release{beatStart, releaseTick * TickInterval};
            if (!ticked && now >= beatStart + release.offset + 1ms) {
                ticked = true;
                if (row.soundFirst)
                    mixer.ScheduleStartSound(release);
                mixer.Schedule(Beep::Simple, release);
                pending = row.soundFirst ? -1 : row.buffersBetween;
            }
            if (pending == 0)
                mixer.ScheduleStartSound(release);
            if (pending >= 0)
                --pending;
            starts.bufferAt[now] = done;
            const auto out = Render(mixer, buffer, now);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        REQUIRE(starts.beeps.size() == 1);
        REQUIRE(starts.sounds.size() == 1);
        CHECK(starts.sounds[0] == starts.beeps[0]);
        // Heard from that frame on, not a frame before.
        const auto at = std::size_t(starts.sounds[0]) * 2;
        CHECK(heard[at - 2] == 0);
        CHECK(heard[at] != 0);
    }
}

TEST_CASE("a device's clock counts each stream from its first frame")
{
    // The new stream's frame 0 is heard at 1 s; a beep for 1.05 s, heard
    // Lead later, starts at its frame 2734, the 2478th of the second buffer.
    const auto play = [](int earlierFrames) {
        VoiceMixer mixer(Rate, 2, Lead);
        if (earlierFrames > 0) {
            Render(mixer, earlierFrames);
            mixer.Clear();
        }
        mixer.FrameHeard(1s, 0);
        Render(mixer, 256, 1s);
        mixer.Schedule(Beep::Simple, {1s, 50ms});
        return Render(mixer, Rate / 10, 1s + 5ms);
    };
    const auto alone = play(0);
    const auto at = alone.begin() + 2 * 2478;
    CHECK(Peak({alone.begin(), at}) == 0);
    CHECK(Peak({at, at + 2 * 441}) > 0.1 * 32767);
    for (const int earlier : {1000, 3 * Rate}) {
        INFO("frames of an earlier stream: ", earlier);
        CHECK(play(earlier) == alone);
    }
}

TEST_CASE("a stream that comes back places its sounds by the pace of its asks, not by its first")
{
    // A new stream's first buffers are asked for at once, before the
    // server's queue of 10 ms has filled; from then on each is asked for
    // 10 ms before it is heard. A beep laid before the old stream went, due
    // `dueMs` after the new one's first ask, lands on the frame that pace
    // gives it, whenever the audio thread first sees it.
    struct Starts : MixObserver {
        std::map<Nanos, std::int64_t> bufferAt;
        std::vector<std::int64_t> beeps;
        void BeepStarted(Beep, Nanos callbackTime, int frame) override
        {
            beeps.push_back(bufferAt.at(callbackTime) + frame);
        }
        void StartSoundStarted(Nanos, int) override {}
    };
    for (const int dueMs : {20, 60, 95}) {
        CAPTURE(dueMs);
        VoiceMixer mixer(Rate, 1, Lead);
        Starts starts;
        mixer.observer = &starts;
        constexpr int Buffer = 256;
        const auto framesTime = [](std::int64_t frames) { return Nanos(frames * 1'000'000'000 / Rate); };
        std::int64_t done = 0;
        for (; done < 4 * Rate; done += Buffer) // the old stream, 10 ms ahead
            Render(mixer, Buffer, framesTime(done) - 10ms);
        const Nanos firstAsk = framesTime(done) + 200ms; // lost, and back 200 ms later
        const Nanos heard = firstAsk + std::chrono::milliseconds(dueMs);
        mixer.Schedule(Beep::Simple, {heard - Lead, Nanos(0)});
        mixer.Clear();
        const std::int64_t first = done;
        for (std::int64_t k = 0; k < 100; ++k, done += Buffer) {
            const Nanos asked = std::max(firstAsk + k * 50us, firstAsk + framesTime(k * Buffer) - 10ms);
            starts.bufferAt[asked] = done;
            Render(mixer, Buffer, asked);
        }
        REQUIRE(starts.beeps.size() == 1);
        const double expected = double(first) + Seconds(heard - firstAsk + 10ms) * Rate;
        CHECK(std::abs(double(starts.beeps[0]) - expected) <= Rate / 1000.0);
    }
}

TEST_CASE("an output that plays long after it mixes hears each sound on its beat")
{
    // The output tells which frame is heard now and keeps `delay` of frames
    // mixed ahead of it; each tick's beep is laid as the tick before comes,
    // and is heard Lead after its own.
    for (const Nanos delay : {30ms, 150ms, 300ms, 390ms}) {
        CAPTURE(delay.count());
        VoiceMixer mixer(Rate, 1, Lead);
        BeepFrames starts;
        mixer.observer = &starts;
        constexpr int Buffer = 256;
        const auto framesOf = [](Nanos time) { return std::int64_t(Seconds(time) * Rate); };
        const Nanos beat = 1s;
        int laid = 0;
        std::int64_t done = 0;
        for (Nanos now = 0s; now < 5s; now += 1ms) {
            if (now >= beat + laid * TickInterval && laid < 8) {
                ++laid;
                mixer.Schedule(Beep::Simple, {beat, laid * TickInterval});
            }
            mixer.FrameHeard(now, framesOf(now));
            while (done < framesOf(now + delay)) {
                starts.bufferFrame = done;
                Render(mixer, Buffer, now);
                done += Buffer;
            }
        }
        REQUIRE(starts.beeps.size() == 8);
        for (std::size_t k = 0; k < 8; ++k) {
            CAPTURE(k);
            const double heardMs = double(starts.beeps[k]) * 1000.0 / Rate;
            CHECK(std::abs(heardMs - 1000.0 * Seconds(beat + int(k + 1) * TickInterval + Lead)) < 0.1);
        }
    }
}

TEST_CASE("an output that tells frames heard hears no sound placed before it told where it stands")
{
    // As libpulse answers: a buffer asked for every 2.5 ms keeps 10 ms
    // queued, the heard frame is told every 20 ms from 20 ms after a
    // stream's first buffer, and a new stream is heard 3 ms after it. A tick's
    // beep is laid as the tick before comes, heard Lead after its own.
    struct Upset {
        std::string name;
        Nanos newStreamAt;         // zero: none
        Nanos stallFrom, stallFor; // asks, answers and what is heard stand still
        int heardFrom;             // every beat from this one on is heard
    };
    const Nanos start = 1s;
    const auto beat = [&](int k) { return start + k * TickInterval; };
    for (const Upset& upset : {Upset{"a new stream 40 ms before a beat", beat(6) - 40ms, 0s, 0s, 6},
                               Upset{"a new stream 60 ms before a beat", beat(6) - 60ms, 0s, 0s, 6},
                               Upset{"stood still across a beat", 0s, beat(6) - 250ms, 1300ms, 9},
                               Upset{"stood still until just after a beat", 0s, beat(6) - 250ms, 260ms, 7}}) {
        CAPTURE(upset.name);
        VoiceMixer mixer(Rate, 1, Lead);
        BeepFrames starts;
        mixer.observer = &starts;
        Nanos begun = 0s;
        std::int64_t written = 0;
        std::vector<Nanos> heardAt;
        const auto stalled = [&](Nanos t) { return std::clamp<Nanos>(t - upset.stallFrom, 0s, upset.stallFor); };
        const auto heardFrame = [&](Nanos t) {
            return std::max<std::int64_t>(0, std::int64_t(Seconds(t - begun - 3ms - stalled(t)) * Rate));
        };
        const auto timeOf = [&](std::int64_t frame) { // of this stream, once the stall is through
            const Nanos t = begun + 3ms + Nanos(frame * 1'000'000'000 / Rate);
            return t > upset.stallFrom ? t + upset.stallFor : t;
        };
        int laid = 0;
        for (Nanos now = 0s; now < beat(11); now += 500us) {
            if (now >= beat(laid) && laid < 10) {
                ++laid;
                mixer.Schedule(Beep::Simple, {start, laid * TickInterval});
            }
            if (upset.newStreamAt > 0s && now == upset.newStreamAt) {
                for (std::size_t b = starts.beeps.size(); b-- > 0;)
                    heardAt.push_back(timeOf(starts.beeps[b]));
                starts.beeps.clear();
                mixer.Clear();
                begun = now;
                written = 0;
            }
            if (now - upset.stallFrom >= 0s && now - upset.stallFrom < upset.stallFor)
                continue;
            const Nanos sinceBegun = now - begun;
            if (sinceBegun >= 20ms && sinceBegun % 20ms == 0s)
                mixer.FrameHeard(now, heardFrame(now));
            if (sinceBegun % 2500us == 0s) {
                const std::int64_t frames = heardFrame(now) + Rate / 100 - written;
                if (frames > 0) {
                    starts.bufferFrame = written;
                    Render(mixer, int(frames), now);
                    written += frames;
                }
            }
        }
        for (const std::int64_t frame : starts.beeps)
            heardAt.push_back(timeOf(frame));
        std::sort(heardAt.begin(), heardAt.end());
        std::string heard;
        for (const Nanos at : heardAt)
            heard += " " + std::to_string(Seconds(at - start - Lead) * 1000);
        CAPTURE(heard);
        int k = 0;
        for (const Nanos at : heardAt) {
            while (k < 10 && beat(k) + Lead < at - 250ms)
                ++k;
            CHECK(std::abs(Seconds(at - beat(k) - Lead)) < 0.001);
        }
        for (int b = upset.heardFrom; b <= 10; ++b) {
            CAPTURE(b);
            CHECK(std::any_of(heardAt.begin(), heardAt.end(),
                              [&](Nanos at) { return std::abs(Seconds(at - beat(b) - Lead)) < 0.001; }));
        }
    }
}
