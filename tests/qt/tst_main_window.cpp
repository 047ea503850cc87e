// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "qt_driver.h"

#include "support/behaviour_tables.h"
#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/lamp_box.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

using namespace lumarek;

// Checks the main window's frame, keys, drawing and beat. The key and timeline slots play shared
// table rows, while the drawing tests grab a widget into an image and read single pixels.
// countdownOnTheRealTimer is the one handwritten test here that waits for the running BeatTimer,
// so it takes real seconds and needs tolerances. Lamp pictures are compared with bitmaps named
// without a path, so the current folder must hold them.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { StartInDataFolder(); }

    void windowFrame()
    {
        auto w = OpenMainWindow();
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
    }

    void keys_data() { AddTableRows(testing::KeyRows); }
    void keys() { LUMAREK_PLAY_ROW(testing::KeyRows); }

    // The delays typed, Start pressed, ticked to the end by the test.
    void timeline_data() { AddTableRows(testing::TimelineRows); }
    void timeline() { LUMAREK_PLAY_ROW(testing::TimelineRows); }

    void lampBoxDrawsAtOwnSizeAndClips()
    {
        QWidget parent;
        parent.resize(200, 200);
        LampBox box(&parent);
        box.setGeometry(0, 0, 105, 105);
        parent.show();
        // Sampled while the box has no picture, so later checks do not depend on the palette's
        // colours.
        const QColor background = box.grab().toImage().pixelColor(50, 50);

        QImage big(200, 200, QImage::Format_RGB32);
        big.fill(Qt::green);
        // One blue pixel marks the picture's origin. If the box centred the picture, its corner
        // would show pixel (200 - 105) / 2 = 47 instead, which is green.
        big.setPixelColor(0, 0, Qt::blue);
        box.setPicture(big);
        QImage shown = box.grab().toImage();
        QCOMPARE(shown.size(), QSize(105, 105));
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::blue)); // from the top-left, not centred
        QCOMPARE(shown.pixelColor(104, 104), QColor(Qt::green));

        QImage small(50, 40, QImage::Format_RGB32);
        small.fill(Qt::red);
        box.setPicture(small);
        shown = box.grab().toImage();
        // The last pixel of a 50 by 40 picture is (49, 39); one step right or down must already be
        // background.
        QCOMPARE(shown.pixelColor(49, 39), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(50, 39), background); // not stretched
        QCOMPARE(shown.pixelColor(49, 40), background);

        big.fill(Qt::yellow); // the box kept its own copy
        QCOMPARE(box.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
        // A null image empties the box, so the red must give way to the background.
        box.setPicture(QImage());
        QCOMPARE(box.grab().toImage().pixelColor(10, 10), background);
    }

    void ledIsAnOutlinedCircle()
    {
        auto w = OpenMainWindow();
        const QImage led = MainControls(*w).Shape1->grab().toImage();
        QCOMPARE(led.size(), QSize(9, 9));
        QCOMPARE(led.pixelColor(4, 4), QColor(255, 255, 0));
        QCOMPARE(led.pixelColor(4, 0), QColor(Qt::black));
        QCOMPARE(led.pixelColor(0, 4), QColor(Qt::black));
        // The corner lies outside the circle, so it must show neither the outline nor the fill.
        QVERIFY(led.pixelColor(0, 0) != QColor(Qt::black) && led.pixelColor(0, 0) != QColor(255, 255, 0));
        w->Tick();
        QCOMPARE(MainControls(*w).Shape1->grab().toImage().pixelColor(4, 4), QColor(119, 119, 0));
    }

    void countdownOnTheRealTimer()
    {
        // Lamps on tick 1, release on tick 2: 1.5 s after Start.
        auto w = OpenMainWindow(1);
        // With a delay of 0 and Time1 at 1, the ticks come at 500, 1000 and 1500 ms and show 0, 1
        // and 2. That makes three impulses although the label ends on 2.
        w->Countdown().TakeLightDelay(0);
        w->Countdown().TakeTime1(1);
        QElapsedTimer clock;
        QList<qint64> ticks;
        connect(&w->Timer(), &BeatTimer::timeout, w.get(), [&] { ticks << clock.elapsed(); });
        // Started before the key press, so the time spent on starting counts in the first tick.
        clock.start();
        QTest::keyClick(MainControls(*w).StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Image5->picture(), QImage("sviti.bmp"), 3000);
        QCOMPARE(MainControls(*w).Label1->text(), QString("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->Countdown().Running(), 3000);
        QCOMPARE(ticks.size(), 3);
        QCOMPARE(MainControls(*w).Image5->picture(), QImage("nesviti.bmp"));
        QCOMPARE(MainControls(*w).Label1->text(), QString("2"));
        // Each tick is measured from Start and not from the tick before, so drift would add up:
        // the third is due at 500 * 3 = 1500 ms.
        QCOMPARE(int(w->Countdown().ImpulseCount()), 3);
        // The beat: generous bounds, the benchmark measures it properly.
        for (int k = 0; k < ticks.size(); ++k)
            QVERIFY2(std::abs(ticks[k] - 500 * (k + 1)) < 100, qPrintable(QString::number(ticks[k])));
        // Longer than one beat of 500 ms, so a timer still running would add a fourth tick.
        QTest::qWait(700);
        QCOMPARE(ticks.size(), 3); // the timer is off after the release
    }
};

LUMAREK_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
