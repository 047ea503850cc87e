// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The real window's sounds, laid a tick ahead: a window thread held across a
// tick moves no beep, Pauza and Stop take back what was laid, and a delay
// changed in a countdown is heard as it is shown.

#include "support/test_main.h"
#include "support/window_fixture.h"
#include "support/sound_session_probe.h"

#include "sound/mix_observer.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

// When each sound starts in the mix: its buffer's time and its place in it,
// on the mix's clock, which a held window thread would move by the time it
// is held.
struct Output : MixObserver {
    std::mutex lock;
    std::vector<Nanos> simple, lampBeeps;
    void BeepStarted(Beep kind, Nanos buffer, int frame) override
    {
        const std::lock_guard held(lock);
        (kind == Beep::Simple ? simple : lampBeeps).push_back(buffer + frame * Nanos(1s) / AudioOut::SampleRate);
    }
    void StartSoundStarted(Nanos, int) override {}
    std::vector<Nanos> Simple()
    {
        const std::lock_guard held(lock);
        return simple;
    }
};

} // namespace

class TestSoundAhead : public QObject {
    Q_OBJECT
private slots:
    void heldWindowThreadMovesNoBeep_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("holdFromMs");
        QTest::addColumn<int>("holdMs");
        // Across the tick of 1.5 s, shorter than a beat.
        QTest::newRow("held 0.4 s") << 0 << 1300 << 400;
        // Sounds given 450 ms ahead: the tick of 2 s is due at the output
        // while the window is held; laid at the tick before, it would be lost.
        QTest::newRow("held 0.48 s, the output 450 ms late") << 450 << 1450 << 480;
        QTest::newRow("held 0.45 s, the output 1 s late") << 1000 << 1040 << 450;
    }
    void heldWindowThreadMovesNoBeep()
    {
        QFETCH(int, delayMs);
        QFETCH(int, holdFromMs);
        QFETCH(int, holdMs);
        auto w = OpenMainWindow(0);
        Output output;
        w->MediaPlayer().SetSoundDelay(std::chrono::milliseconds(delayMs));
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(&output);
        QTimer::singleShot(holdFromMs, w.get(),
                           [holdMs] { std::this_thread::sleep_for(std::chrono::milliseconds(holdMs)); });
        QTest::keyClick(MainControls(*w).StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Label1->text(), QString("6"), 6000);
        QTest::qWait(100);
        MainControls(*w).StartStopButton->click();
        const std::vector<Nanos> beeps = output.Simple();
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(nullptr);
        // The first beeps after Start may come too soon for a late output.
        QVERIFY2(beeps.size() >= std::size_t(delayMs >= 500 ? 5 : 6), qPrintable(QString::number(beeps.size())));
        // Each beep a beat after the last, within the dummy output's jitter;
        // laid when the held tick came, one would be 200 ms late.
        for (std::size_t k = 1; k < beeps.size(); ++k) {
            const double ms = Seconds(beeps[k] - beeps[k - 1]) * 1000;
            QVERIFY2(std::abs(ms - 500) < 15, qPrintable(QString("beep %1: %2 ms").arg(k).arg(ms)));
        }
    }

    void pauseAndStopTakeBackWhatWasLaid_data()
    {
        QTest::addColumn<bool>("pause");
        QTest::newRow("Pauza") << true;
        QTest::newRow("Stop") << false;
    }
    void pauseAndStopTakeBackWhatWasLaid()
    {
        QFETCH(bool, pause);
        auto w = OpenMainWindow(0);
        Output output;
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(&output);
        QTest::keyClick(MainControls(*w).StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Label1->text(), QString("1"), 3000);
        QTest::qWait(250); // half way to the next tick, whose beep is laid
        (pause ? MainControls(*w).PausaButton : MainControls(*w).StartStopButton)->click();
        QTest::qWait(600);
        QCOMPARE(output.Simple().size(), std::size_t(2)); // the ticks shown, no more
        if (pause) {
            MainControls(*w).PausaButton->click(); // a fresh beat from here
            QTest::qWait(250);
            QCOMPARE(output.Simple().size(), std::size_t(2));
            QTRY_COMPARE_WITH_TIMEOUT(output.Simple().size(), std::size_t(3), 1000);
            QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Label1->text(), QString("2"), 500);
        }
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(nullptr);
    }

    void delayChangedInACountdownIsHeardAsShown()
    {
        // Time1 set to the tick laid next: its lamp beep comes with the tick.
        auto w = OpenMainWindow(0);
        Output output;
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(&output);
        MainControls c(*w);
        QTest::keyClick(c.StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(c.Label1->text(), QString("1"), 3000);
        QTest::qWait(100);
        c.Time1Edit->setFocus();
        c.Time1Edit->setText("2");
        c.StartStopButton->setFocus(); // leaving the field takes it over
        QTRY_COMPARE_WITH_TIMEOUT(c.Label1->text(), QString("2"), 1000);
        QCOMPARE(c.Image1->picture(), QImage("sviti.bmp"));
        QTRY_COMPARE_WITH_TIMEOUT(output.lampBeeps.size(), std::size_t(1), 500);
        const std::lock_guard held(output.lock);
        QCOMPARE(output.lampBeeps.front(), output.simple.back());
        SoundSessionProbe(w->MediaPlayer()).SetMixObserver(nullptr);
    }
};

LUMAREK_TEST_MAIN(TestSoundAhead)
#include "tst_sound_ahead.moc"
