// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/beep_mixer.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace lumarek;

namespace {

constexpr int Rate = 44100;

// Frequency from the zero crossings of the loudest half of the wave.
double Pitch(const std::vector<float>& wave)
{
    // Two crossings make one cycle. In a wave of 8820 samples the first half lasts 0.1 s, and 176
    // crossings there give 88 cycles, or 880 Hz.
    int crossings = 0;
    const std::size_t end = wave.size() / 2;
    for (std::size_t i = 1; i < end; ++i)
        if ((wave[i - 1] < 0) != (wave[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(end) / Rate);
}

// Nanoseconds, so 12 ms.
constexpr Nanos Lead = 12'000'000;

std::vector<std::int16_t> Render(BeepMixer& mixer, int frames, Nanos now = 0)
{
    // The buffer starts out full of a loud value, so a mixer that added to it, or left part of it
    // unwritten, would show up in the peak.
    std::vector<std::int16_t> out(std::size_t(frames) * std::size_t(mixer.Channels()), 12345);
    mixer.Render(out.data(), frames, now);
    return out;
}



int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    // Widened to int first, because the absolute value of -32768 does not fit 16 bits.
    for (auto s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

} // namespace

// No sound device is involved: the mixer is handed its time with each Render call, so a minute of
// stream runs as fast as it can be computed and comes out the same on every run.
class TestBeepMixer : public QObject {
    Q_OBJECT
private slots:
    void beepsAreShortCleanAndDistinct()
    {
        const auto simple = SimpleBeepWave(Rate);
        const auto chime = DefaultBeepWave(Rate);
        for (const auto* wave : {&simple, &chime}) {
            QVERIFY(!wave->empty());
            // A quarter of a second, against ticks half a second apart.
            QVERIFY2(wave->size() < Rate / 4, "a beep must be over well before the next tick");
            QVERIFY(std::abs(wave->front()) < 0.01f && std::abs(wave->back()) < 0.01f); // no clicks
            float peak = 0;
            for (float v : *wave)
                peak = std::max(peak, std::abs(v));
            // Both waves peak at full scale, so their loudness in the mix is left to the mixer.
            QCOMPARE(peak, 1.0f);
        }
        const double simplePitch = Pitch(simple), chimePitch = Pitch(chime);
        QVERIFY2(simplePitch > 800 && simplePitch < 960, qPrintable(QString::number(simplePitch)));
        QVERIFY2(chimePitch > 1.3 * simplePitch, qPrintable(QString::number(chimePitch)));
        // The lamp's beep has to be told from the plain one by its length as well as by its pitch.
        QVERIFY(chime.size() > 2 * simple.size());
    }

    void triggeredBeepPlaysFromTheNextBufferThenSilence()
    {
        BeepMixer mixer(Rate, 2, Lead);
        QCOMPARE(Peak(Render(mixer, 512)), 0); // overwrites what the buffer held
        mixer.Trigger(Beep::Simple);
        const auto first = Render(mixer, 512);
        QVERIFY(Peak(first) > 0.2 * 32767);
        for (std::size_t i = 0; i < first.size(); i += 2)
            QCOMPARE(first[i], first[i + 1]); // both channels alike
        // Lets the beep run out: with the 512 frames above it has 4922 frames, about 112 ms, to
        // end in.
        Render(mixer, Rate / 10);
        QCOMPARE(Peak(Render(mixer, 512)), 0);
    }

    void beepsOnOneTickNeverClip_data()
    {
        QTest::addColumn<int>("simple");
        QTest::addColumn<int>("lamps");
        QTest::newRow("plain tick") << 1 << 0;
        QTest::newRow("lamp tick") << 1 << 1;
        QTest::newRow("two lamps") << 1 << 2;
        QTest::newRow("five lamps at once") << 1 << 5;
        QTest::newRow("sixteen voices") << 6 << 10;
    }
    void beepsOnOneTickNeverClip()
    {
        QFETCH(int, simple);
        QFETCH(int, lamps);
        BeepMixer mixer(Rate, 2, Lead);
        for (int i = 0; i < simple; ++i)
            mixer.Trigger(Beep::Simple);
        for (int i = 0; i < lamps; ++i)
            mixer.Trigger(Beep::Default);
        // Half a second covers both beeps whole, as each is shorter than a quarter.
        const int peak = Peak(Render(mixer, Rate / 2));
        // The 1 allows for rounding to whole samples. The check after it keeps a mixer from
        // staying within the budget by going nearly silent.
        QVERIFY2(peak <= int(BeepMixer::Budget * 32767) + 1, qPrintable(QString::number(peak)));
        QVERIFY(peak > 0.2 * 32767);
    }

    void beatFollowsTheClock_data()
    {
        QTest::addColumn<double>("deviceSpeed"); // the device's clock against the system's
        QTest::addColumn<QString>("upset");
        QTest::addColumn<double>("toleranceMs"); // of each interval
        QTest::newRow("same clock") << 1.0 << "" << 0.1;
        QTest::newRow("device 0.2% fast") << 1.002 << "" << 0.1;
        QTest::newRow("device 0.2% slow") << 0.998 << "" << 0.1;
        // A sound server may take the first buffer, then none for seconds.
        QTest::newRow("stream stalls at its start") << 1.0 << "stall" << 0.1;
        // Both move the line by milliseconds; the beeps follow it by no more
        // than a fifth of a ms a beat.
        QTest::newRow("one buffer asked for 10 ms early") << 1.0 << "early" << 0.25;
        QTest::newRow("server runs dry for 8 ms") << 1.0 << "dry" << 0.25;
    }
    void beatFollowsTheClock()
    {
        // Buffers asked for four at a time, as a sound server does, with up
        // to 1 ms of jitter, and ticks arriving up to 4 ms late: the beeps
        // still lie 500 ms of the clock apart, to within a tenth of a ms.
        // When the line itself moves, they follow it a little at a time.
        QFETCH(double, deviceSpeed);
        QFETCH(QString, upset);
        QFETCH(double, toleranceMs);
        const bool stall = upset == "stall";
        BeepMixer mixer(Rate, 1, Lead);
        // Turns each reported start, a callback time and a frame within that buffer, into a frame
        // number in the whole stream, which is what the intervals are measured in.
        struct Starts : MixObserver {
            std::map<Nanos, std::int64_t> bufferAt; // callback time -> first frame
            std::vector<std::int64_t> simple;
            void BeepStarted(Beep kind, Nanos callbackTime, int frame) override
            {
                if (kind == Beep::Simple)
                    simple.push_back(bufferAt.at(callbackTime) + frame);
            }
            void StartSoundStarted(Nanos) override {}
        } starts;
        mixer.observer = &starts;
        const int buffer = 256;
        const Nanos beatStart = 60'000'000'000; // the stream has run for a minute
        // A fixed seed repeats the same jitter in every run. The lambda below gives 0 to range -
        // 1.
        std::uint32_t noise = 12345;
        const auto jitter = [&](Nanos range) {
            noise = noise * 1664525u + 1013904223u;
            return Nanos(noise >> 8) % range;
        };
        int nextTick = 1;
        // 67 s of frames reach past the tenth tick at 65 s, even when a stall puts the clock 2 s
        // ahead.
        for (std::int64_t done = 0; done < Rate * 67; done += buffer) {
            // Rounds down to a multiple of 1024 frames, so the buffers at 1024, 1280, 1536 and
            // 1792 are all asked for at about the time of frame 1024.
            const std::int64_t burstStart = done / (4 * buffer) * (4 * buffer);
            Nanos upsetBy = stall && done > 0 ? 2'000'000'000 : 0;
            // 62.2 s in frames, rounded down to a buffer's start (2743020 becomes 2742784);
            // otherwise `done` would never equal it. "early" moves that one buffer, "dry" that one
            // and all after it.
            const std::int64_t upsetAt = std::int64_t(Rate) * 622 / 10 / buffer * buffer; // between ticks 4 and 5
            if (upset == "early" && done == upsetAt)
                upsetBy = -10'000'000;
            if (upset == "dry" && done >= upsetAt)
                upsetBy = 8'000'000;
            // A fast device asks for the same frame sooner: at 1.002, frame 44100 is due after
            // 0.998 s.
            const Nanos now = Nanos(double(burstStart) * 1e9 / (Rate * deviceSpeed)) + jitter(1'000'000) + upsetBy;
            const Nanos tickTime = beatStart + nextTick * TickInterval;
            if (nextTick <= 10 && now >= tickTime + jitter(4'000'000)) {
                // The beep carries its tick's exact time, not the late moment of this call, so the
                // mixer can place it free of the lateness.
                mixer.Schedule(Beep::Simple, {beatStart, nextTick * TickInterval});
                if (nextTick % 2 == 0)
                    mixer.Schedule(Beep::Default, {beatStart, nextTick * TickInterval});
                ++nextTick;
            }
            // Has to be in the map before Render, as BeepStarted looks the callback time up and
            // `at` throws if it is missing.
            starts.bufferAt[now] = done;
            Render(mixer, buffer, now);
        }
        const auto& onsets = starts.simple;
        // One plain beep per tick sent, none lost or doubled. The lamp beeps on even ticks are not
        // recorded.
        QCOMPARE(int(onsets.size()), nextTick - 1);
        // In the device's own frames: 22050 at equal clocks, 22094.1 when it is 0.2% fast. The
        // tolerance of 0.1 ms is 4.41 frames.
        const double spacing = Rate / 2 * deviceSpeed;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            QVERIFY2(std::abs(double(onsets[i] - onsets[i - 1]) - spacing) < toleranceMs * Rate / 1000,
                     qPrintable(QString("%1 apart").arg(onsets[i] - onsets[i - 1])));
        // Heard `Lead` after its tick, plus what the bursts run ahead.
        const Nanos stallTime = stall ? 2'000'000'000 : 0;
        // With equal clocks and no stall, the first beep is due at 60.512 s, frame 2668579.2.
        // After a stall the stream is 2 s behind the clock, so the same moment falls on an earlier
        // frame. One burst, 1024 frames or about 23 ms, is the most it may come after that.
        const double late = double(onsets[0]) - double(beatStart + TickInterval + Lead - stallTime) * 1e-9 * Rate * deviceSpeed;
        QVERIFY2(late >= 0 && late <= 4 * buffer, qPrintable(QString::number(late)));
    }

    void beepThatIsLateOrOutsideABeatPlaysAtOnce_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::newRow("tick long past") << qint64(0);
        // The beat began 10 ticks ago, so this offset puts the beep 90 ticks ahead. It must not
        // wait for that.
        QTest::newRow("far ahead of the beat") << qint64(100) * TickInterval;
    }
    void beepThatIsLateOrOutsideABeatPlaysAtOnce()
    {
        QFETCH(qint64, offset);
        BeepMixer mixer(Rate, 1, Lead);
        Render(mixer, 256, 0);
        mixer.Schedule(Beep::Simple, {-10 * TickInterval, offset});
        const auto out = Render(mixer, 256, 0);
        // The first sample of a beep may be close to zero, so the next two are looked at. They
        // also show that the beep starts with the buffer and not somewhere later in it.
        QVERIFY(out[1] != 0 || out[2] != 0);
    }

    void beepsSplitAcrossBuffersStayWithinBudget()
    {
        BeepMixer mixer(Rate, 1, Lead);
        mixer.Trigger(Beep::Simple);
        mixer.Trigger(Beep::Default);
        // Only 64 frames, about 1.5 ms, so both beeps are still sounding when four more join them.
        // The budget has to hold for the sum of old and new.
        std::vector<std::int16_t> all = Render(mixer, 64);
        for (int i = 0; i < 4; ++i)
            mixer.Trigger(Beep::Default);
        auto rest = Render(mixer, Rate / 2);
        all.insert(all.end(), rest.begin(), rest.end());
        QVERIFY(Peak(all) <= int(BeepMixer::Budget * 32767) + 1);
    }
};

QTEST_GUILESS_MAIN(TestBeepMixer)
#include "tst_beep_mixer.moc"
