// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "qt/beat_timer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace lumarek;

namespace {

constexpr Nanos Ms = std::chrono::milliseconds(1);

struct Tick {
    Nanos due;  // after the beat's start
    Nanos came; // after it was due
};

// Runs the timer until `ticks` ticks have come or `limitMs` has passed; the
// handler sees the number of each tick.
QList<Tick> RunTimer(BeatTimer& timer, int ticks, int limitMs, const std::function<void(int)>& handler = {})
{
    QList<Tick> seen;
    QObject::connect(&timer, &BeatTimer::timeout, &timer, [&] {
        seen << Tick{timer.TickDue() - timer.BeatStart(), timer.TickCame() - timer.TickDue()};
        if (handler)
            handler(int(seen.size()));
        if (seen.size() == ticks)
            timer.stop();
    });
    timer.start();
    (void)QTest::qWaitFor([&] { return !timer.isActive(); }, limitMs); // the caller checks what came
    return seen;
}

QList<qint64> Dues(const QList<Tick>& ticks)
{
    QList<qint64> dues;
    for (const Tick& t : ticks)
        dues << t.due / Ms;
    return dues;
}

} // namespace

class TestBeatTimer : public QObject {
    Q_OBJECT
private slots:
    void ticksComeOnTheBeatAndNeverEarly()
    {
        BeatTimer timer;
        const QList<Tick> ticks = RunTimer(timer, 4, 3000);
        QCOMPARE(Dues(ticks), (QList<qint64>{500, 1000, 1500, 2000}));
        for (const Tick& t : ticks) {
            QVERIFY2(t.came >= Nanos(0), "a tick came before it was due");
            QVERIFY2(t.came < 50 * Ms, qPrintable(QString("%1 ms late").arg(Seconds(t.came) * 1000)));
        }
    }

    void aTickHeldUpComesLateOnceAndTheBeatGoesOn_data()
    {
        QTest::addColumn<bool>("nestedLoop");
        QTest::newRow("handler busy") << false;
        QTest::newRow("handler runs a loop, as a message box does") << true;
    }
    void aTickHeldUpComesLateOnceAndTheBeatGoesOn()
    {
        QFETCH(bool, nestedLoop);
        BeatTimer timer;
        QList<Nanos> heldUp;
        // The first tick's handler takes 1.2 s: the ticks due at 1000 and
        // 1500 ms are passed; the one at 1500 comes when it ends, then 2000.
        const QList<Tick> ticks = RunTimer(timer, 3, 4000, [&](int tick) {
            if (tick != 1)
                return;
            if (nestedLoop) {
                QEventLoop loop;
                QTimer::singleShot(1200, &loop, &QEventLoop::quit);
                loop.exec();
            } else
                QThread::msleep(1200);
        });
        QCOMPARE(Dues(ticks), (QList<qint64>{500, 1500, 2000}));
        QVERIFY(ticks[1].came >= 150 * Ms); // it came when the handler was done
        QVERIFY(ticks[2].came < 50 * Ms);
    }

    void stoppedOrRestartedFromItsOwnTick()
    {
        BeatTimer timer;
        const QList<Tick> stopped = RunTimer(timer, 0, 1500, [&](int) { timer.stop(); });
        QCOMPARE(Dues(stopped), QList<qint64>{500});
        QTest::qWait(700);
        QVERIFY(!timer.isActive());

        // A restart begins a new beat: its first tick one interval later, not at once.
        BeatTimer restarted;
        QElapsedTimer clock;
        QList<qint64> at;
        clock.start();
        const QList<Tick> ticks = RunTimer(restarted, 2, 2000, [&](int tick) {
            at << clock.elapsed();
            if (tick == 1) {
                restarted.stop();
                restarted.start();
            }
        });
        QCOMPARE(Dues(ticks), (QList<qint64>{500, 500}));
        QVERIFY(at[1] - at[0] >= 500);
    }
};

QTEST_MAIN(TestBeatTimer)
#include "tst_beat_timer.moc"
