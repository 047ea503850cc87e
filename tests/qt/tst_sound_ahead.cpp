// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The real window's sounds, laid a tick ahead: a window thread held across a
// tick moves no beep, Pauza and Stop take back what was laid, and a delay
// changed in a countdown is heard as it is shown.

#include "support/test_main.h"
#include "support/window_fixture.h"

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
    void heldWindowThreadMovesNoBeep()
    {
        auto w = OpenMainWindow(0);
        Output output;
        w->MediaPlayer().SetMixObserver(&output);
        // Held from 1.3 s to 1.7 s: across the tick of 1.5 s, shorter than a beat.
        QTimer::singleShot(1300, w.get(), [] { std::this_thread::sleep_for(400ms); });
        QTest::keyClick(MainControls(*w).StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Label1->text(), QString("5"), 5000);
        QTest::qWait(100);
        MainControls(*w).StartStopButton->click();
        const std::vector<Nanos> beeps = output.Simple();
        w->MediaPlayer().SetMixObserver(nullptr);
        QVERIFY2(beeps.size() >= 6, qPrintable(QString::number(beeps.size())));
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
        w->MediaPlayer().SetMixObserver(&output);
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
        w->MediaPlayer().SetMixObserver(nullptr);
    }

    void delayChangedInACountdownIsHeardAsShown()
    {
        // Time1 set to the tick laid next: its lamp beep comes with the tick.
        auto w = OpenMainWindow(0);
        Output output;
        w->MediaPlayer().SetMixObserver(&output);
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
        w->MediaPlayer().SetMixObserver(nullptr);
    }
};

LUMAREK_TEST_MAIN(TestSoundAhead)
#include "tst_sound_ahead.moc"
