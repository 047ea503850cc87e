// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/sequencer.h"
#include "support/recorder.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <string>

using namespace lumarek;

namespace {

// A countdown driven tick by tick with r fixed, as the timer would drive it.
struct Rig {
    explicit Rig(unsigned r = 0) : sequencer(window, [this] { ++draws; return r_; }), r_(r) {}
    Recorder window;
    Sequencer sequencer;
    int draws = 0;

    void Set(int lightDelay, int time1)
    {
        sequencer.LightDelay = TickNumber(lightDelay);
        sequencer.Time1 = TickNumber(time1);
        sequencer.CalcLightTimes();
    }
    // Ticks while the timer is on; returns, for each tick that did more than
    // blink and beep, "<counter>:" and what it did (Ln lamp n lit, + default
    // beep, S start sound and stop).
    std::string RunToEnd(int maxTicks = 300)
    {
        std::string summary;
        for (int i = 0; i < maxTicks && window.timer; ++i)
            summary += TickSummary();
        return summary.empty() ? summary : summary.substr(1);
    }
    std::string TickSummary()
    {
        window.log.clear();
        sequencer.Tick();
        std::string did;
        for (const std::string& e : window.log) {
            if (e.size() == 9 && e.starts_with("lamp") && e.ends_with(" lit"))
                did += "L" + e.substr(4, 1);
            else if (e == "default beep")
                did += "+";
            else if (e == "start sound")
                did += "S";
        }
        return did.empty() ? "" : " " + window.counterText + ":" + did;
    }

private:
    unsigned r_;
};

} // namespace

class TestSequencer : public QObject {
    Q_OBJECT
private slots:
    void countdownTimeline_data()
    {
        QTest::addColumn<int>("lightDelay");
        QTest::addColumn<int>("time1");
        QTest::addColumn<unsigned>("r");
        QTest::addColumn<QString>("timeline");
        QTest::addColumn<int>("releaseTime");

        QTest::newRow("defaults, r 0") << 2 << 20 << 0u << "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 30:S" << 30;
        QTest::newRow("defaults, r 9") << 2 << 20 << 9u << "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 39:S" << 39;
        QTest::newRow("lamps together") << 0 << 20 << 4u << "20:L1+L2+L3+L4+L5+ 24:S" << 24;
        QTest::newRow("first lamp on first tick") << 2 << 0 << 0u << "0:L1+ 2:L2+ 4:L3+ 6:L4+ 8:L5+ 10:S" << 10;
        QTest::newRow("lamps and release on one tick") << 0 << 20 << 0u << "20:L1+L2+L3+L4+L5+S" << 20;
        QTest::newRow("wrap 250/3, r 0") << 3 << 250 << 0u << "0:L3+ 3:L4+ 6:L5+ 9:S" << 9;
        QTest::newRow("wrap 250/3, r 9") << 3 << 250 << 9u << "0:L3+ 3:L4+ 6:L5+ 18:S" << 18;
        QTest::newRow("delay 255 wraps below the first lamp") << 255 << 0 << 0u << "0:L1+ 251:S" << 251;
        QTest::newRow("everything 0") << 0 << 0 << 0u << "0:L1+L2+L3+L4+L5+S" << 0;
    }
    void countdownTimeline()
    {
        QFETCH(int, lightDelay);
        QFETCH(int, time1);
        QFETCH(unsigned, r);
        QFETCH(QString, timeline);
        QFETCH(int, releaseTime);

        Rig rig(r);
        rig.Set(lightDelay, time1);
        rig.sequencer.StartStop();
        QCOMPARE(int(rig.sequencer.ReleaseTime), releaseTime);
        QCOMPARE(QString::fromStdString(rig.RunToEnd()), timeline);
        QVERIFY(!rig.sequencer.Running);
        QCOMPARE(int(rig.sequencer.ImpulseCount), (releaseTime + 1) % 256);
        QCOMPARE(rig.window.counterText, std::to_string(releaseTime));
        for (LampPicture lamp : rig.window.lamps)
            QCOMPARE(lamp, LampPicture::Unlit);
        QCOMPARE(rig.window.caption, std::string("&Start"));
    }

    void everyTickBlinksCountsAndBeeps()
    {
        Rig rig(5);
        rig.Set(2, 20);
        rig.sequencer.StartCounting();
        Colour before = rig.window.led;
        for (int tick = 0; tick <= 35; ++tick) { // release on 35
            rig.window.log.clear();
            rig.sequencer.Tick();
            QCOMPARE(rig.window.log.at(0), std::string(before == BrightYellow ? "led dim" : "led bright"));
            QCOMPARE(rig.window.log.at(1), "counter " + std::to_string(tick));
            QCOMPARE(rig.window.log.at(2), std::string("simple beep"));
            QCOMPARE(std::count(rig.window.log.begin(), rig.window.log.end(), "simple beep"), 1);
            before = rig.window.led;
        }
        QVERIFY(!rig.window.timer);
    }

    void ledBlink_data()
    {
        QTest::addColumn<Colour>("before");
        QTest::addColumn<Colour>("after");
        QTest::newRow("bright to dim") << BrightYellow << DimYellow;
        QTest::newRow("dim to bright") << DimYellow << BrightYellow;
        QTest::newRow("white at start-up to bright") << White << BrightYellow;
        QTest::newRow("near bright is not bright") << Rgb(255, 255, 1) << BrightYellow;
    }
    void ledBlink()
    {
        QFETCH(Colour, before);
        QFETCH(Colour, after);
        Rig rig;
        rig.sequencer.StartCounting();
        rig.window.led = before;
        rig.sequencer.Tick();
        QCOMPARE(rig.window.led, after);
    }

    void effectsOfOneTickComeInOrder()
    {
        // Lamps and release on the first tick: everything a tick can do.
        Rig rig(0);
        rig.Set(0, 0);
        rig.window.led = BrightYellow;
        rig.sequencer.StartCounting();
        rig.window.log.clear();
        rig.sequencer.Tick();
        const std::vector<std::string> expected = {
            "led dim", "counter 0", "simple beep",
            "lamp1 lit", "default beep", "lamp2 lit", "default beep", "lamp3 lit", "default beep",
            "lamp4 lit", "default beep", "lamp5 lit", "default beep",
            "start sound",
            "lamp1 unlit", "lamp2 unlit", "lamp3 unlit", "lamp4 unlit", "lamp5 unlit", "timer off", "caption &Start",
        };
        QCOMPARE(rig.window.log, expected);
        QCOMPARE(int(rig.sequencer.ImpulseCount), 1);
    }

    void startCountingSetsUpACountdown()
    {
        Rig rig(7);
        rig.Set(2, 20);
        rig.sequencer.ImpulseCount = 99;
        rig.sequencer.LightDelay = 5; // changed since the lamp ticks were last worked out
        rig.sequencer.StartStop();
        const std::vector<std::string> expected = {
            "lamp1 unlit", "lamp2 unlit", "lamp3 unlit", "lamp4 unlit", "lamp5 unlit", "timer on", "caption &Stop",
        };
        QCOMPARE(rig.window.log, expected);
        QCOMPARE(int(rig.sequencer.ImpulseCount), 0);
        const std::array<int, 5> lampTimes = {rig.sequencer.Time1, rig.sequencer.Time2, rig.sequencer.Time3,
                                              rig.sequencer.Time4, rig.sequencer.Time5};
        QCOMPARE(lampTimes, (std::array<int, 5>{20, 25, 30, 35, 40}));
        QCOMPARE(int(rig.sequencer.ReleaseTime), 40 + 5 + 7);
        QVERIFY(rig.sequencer.Running);
        QCOMPARE(rig.draws, 1);
    }

    void stopDuringCountdownDarkensAtOnceWithoutSound()
    {
        Rig rig(3);
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        for (int i = 0; i < 23; ++i)
            rig.sequencer.Tick();
        QCOMPARE(rig.window.lamps[1], LampPicture::Lit);
        rig.window.log.clear();
        rig.sequencer.StartStop();
        const std::vector<std::string> expected = {
            "lamp1 unlit", "lamp2 unlit", "lamp3 unlit", "lamp4 unlit", "lamp5 unlit", "timer off", "caption &Start",
        };
        QCOMPARE(rig.window.log, expected);
        QCOMPARE(rig.window.counterText, std::string("22"));
        QVERIFY(!rig.sequencer.Running);

        rig.sequencer.StartStop(); // a fresh countdown from 0
        rig.sequencer.Tick();
        QCOMPARE(rig.window.counterText, std::string("0"));
        QCOMPARE(rig.draws, 2);
    }

    void pauseTwiceResumesWhereItStood()
    {
        Rig rig(6);
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        for (int i = 0; i < 21; ++i)
            rig.sequencer.Tick();
        rig.window.log.clear();
        rig.sequencer.Paused();
        QCOMPARE(rig.window.log, std::vector<std::string>{"timer off"});
        QVERIFY(rig.sequencer.Running);
        QCOMPARE(rig.window.caption, std::string("&Stop"));
        QCOMPARE(rig.window.lamps[0], LampPicture::Lit);
        rig.window.log.clear();
        rig.sequencer.Paused();
        QCOMPARE(rig.window.log, std::vector<std::string>{"timer on"});
        QCOMPARE(int(rig.sequencer.ImpulseCount), 21);
        QCOMPARE(QString::fromStdString(rig.RunToEnd()), QString("22:L2+ 24:L3+ 26:L4+ 28:L5+ 36:S"));
        QCOMPARE(rig.draws, 1);
    }

    void stopWhilePausedEndsTheCountdown()
    {
        Rig rig;
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        rig.sequencer.Tick();
        rig.sequencer.Paused();
        QVERIFY(!rig.window.timer);
        rig.sequencer.StartStop();
        QVERIFY(!rig.sequencer.Running);
        QVERIFY(!rig.window.timer);
        QCOMPARE(rig.window.caption, std::string("&Start"));
    }

    void pauseWhileIdleChangesNothing_data()
    {
        QTest::addColumn<bool>("afterACountdown");
        QTest::newRow("before any start") << false;
        QTest::newRow("after a release") << true;
    }
    void pauseWhileIdleChangesNothing()
    {
        QFETCH(bool, afterACountdown);
        Rig rig(0);
        rig.Set(2, 20);
        if (afterACountdown) {
            rig.sequencer.StartStop();
            rig.RunToEnd();
        }
        const int count = rig.sequencer.ImpulseCount;
        rig.window.log.clear();
        rig.sequencer.Paused();
        rig.sequencer.Paused();
        rig.sequencer.Paused();
        QVERIFY(rig.window.log.empty());
        QVERIFY(!rig.window.timer);
        QVERIFY(!rig.sequencer.Running);
        QCOMPARE(int(rig.sequencer.ImpulseCount), count);
        // Start still begins a normal countdown afterwards.
        rig.sequencer.StartStop();
        QCOMPARE(QString::fromStdString(rig.RunToEnd()), QString("20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 30:S"));
    }

    void failedStartSoundStillEndsTheCountdown()
    {
        Rig rig(0);
        rig.Set(0, 0);
        rig.window.soundFails = true;
        rig.sequencer.StartStop();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.sequencer.Tick());
        QVERIFY(!rig.sequencer.Running);
        QVERIFY(!rig.window.timer);
        QCOMPARE(int(rig.sequencer.ImpulseCount), 1);
        QCOMPARE(rig.window.caption, std::string("&Start"));
    }

    void newTime1DuringCountdownMovesTheLamps_data()
    {
        QTest::addColumn<int>("newTime1");
        QTest::addColumn<QString>("rest");
        // Started with the defaults and r 4: release at 34; changed at counter 10.
        QTest::newRow("lamps move earlier") << 12 << "12:L1+ 14:L2+ 16:L3+ 18:L4+ 20:L5+ 34:S";
        QTest::newRow("first lamp's tick has passed") << 8 << "10:L2+ 12:L3+ 14:L4+ 16:L5+ 34:S";
        QTest::newRow("lamps at and after the release") << 30 << "30:L1+ 32:L2+ 34:L3+S";
    }
    void newTime1DuringCountdownMovesTheLamps()
    {
        QFETCH(int, newTime1);
        QFETCH(QString, rest);
        Rig rig(4);
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        for (int i = 0; i < 10; ++i)
            rig.sequencer.Tick();
        rig.sequencer.Time1 = TickNumber(newTime1);
        rig.sequencer.CalcLightTimes();
        QCOMPARE(QString::fromStdString(rig.RunToEnd()), rest);
    }

    void releaseDigitIsUniform()
    {
        // Chi-squared over 0..9 (9 degrees of freedom; 27.9 is p = 0.001).
        for (std::uint32_t seed : {0u, 1u, 43'199'999u, 86'399'999u}) {
            ClockSeededDigits draw(seed);
            std::array<int, 10> counts{};
            const int n = 100'000;
            for (int i = 0; i < n; ++i) {
                const unsigned r = draw();
                QVERIFY(r <= 9);
                ++counts[r];
            }
            double chi2 = 0;
            for (int c : counts)
                chi2 += (c - n / 10.0) * (c - n / 10.0) / (n / 10.0);
            QVERIFY2(chi2 < 27.9, qPrintable(QString("seed %1: chi2 %2").arg(seed).arg(chi2)));
        }
        QVERIFY(UtcTimeOfDayMs() < 24u * 60 * 60 * 1000);
    }
};

QTEST_GUILESS_MAIN(TestSequencer)
#include "tst_sequencer.moc"
