// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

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

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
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

    void startUpState()
    {
        auto w = OpenMainWindow();
        const MainControls c(*w);
        const QImage unlit("nesviti.bmp");
        for (LampBox* lamp : {c.Image1, c.Image2, c.Image3, c.Image4, c.Image5})
            QCOMPARE(lamp->picture(), unlit);
        QCOMPARE(c.Shape1->fillColour(), BrightYellow);
        QCOMPARE(c.Label1->text(), QString("0"));
        const Sequencer& s = w->Countdown();
        QCOMPARE(int(s.LightDelay), 2);
        QCOMPARE(int(s.Time1), 20);
        QCOMPARE((QList<int>{s.Time2, s.Time3, s.Time4, s.Time5}), (QList<int>{22, 24, 26, 28}));
        QCOMPARE(int(s.ImpulseCount), 0);
        QCOMPARE(int(s.ReleaseTime), 0);
        QVERIFY(!s.Running);
        QVERIFY(!w->Timer().isActive());
        QVERIFY(w->MediaPlayer().SoundOpen());
    }

    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("started"); // countdown running before the key
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("timer");
        const int none = Qt::NoModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Enter on Start") << "StartStopButton" << int(Qt::Key_Return) << none << false << true << true;
        QTest::newRow("keypad Enter on Start") << "StartStopButton" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << true;
        QTest::newRow("Space on Start") << "StartStopButton" << int(Qt::Key_Space) << none << false << true << true;
        QTest::newRow("s on Start") << "StartStopButton" << int(Qt::Key_S) << none << false << true << true;
        QTest::newRow("S on Start") << "StartStopButton" << int(Qt::Key_S) << shift << false << true << true;
        QTest::newRow("s on Pauza") << "PausaButton" << int(Qt::Key_S) << none << false << true << true;
        QTest::newRow("s on ? stops") << "Button1" << int(Qt::Key_S) << none << true << false << false;
        QTest::newRow("Alt+S on Start") << "StartStopButton" << int(Qt::Key_S) << alt << false << true << true;
        QTest::newRow("Alt+S in a field") << "LightDelayEdit" << int(Qt::Key_S) << alt << false << true << true;
        QTest::newRow("Alt+S in the other field stops") << "Time1Edit" << int(Qt::Key_S) << alt << true << false << false;
        QTest::newRow("p on Start pauses") << "StartStopButton" << int(Qt::Key_P) << none << true << true << false;
        QTest::newRow("P on Pauza pauses") << "PausaButton" << int(Qt::Key_P) << shift << true << true << false;
        QTest::newRow("Alt+P in a field pauses") << "Time1Edit" << int(Qt::Key_P) << alt << true << true << false;
        QTest::newRow("p while idle does nothing") << "StartStopButton" << int(Qt::Key_P) << none << false << false << false;
        QTest::newRow("Enter on Pauza while idle does nothing") << "PausaButton" << int(Qt::Key_Return) << none << false << false << false;
        QTest::newRow("s in a field is typed") << "LightDelayEdit" << int(Qt::Key_S) << none << false << false << false;
        QTest::newRow("Shift+Enter on Start does nothing") << "StartStopButton" << int(Qt::Key_Return) << shift << false << false << false;
        QTest::newRow("Ctrl+Enter on Start does nothing") << "StartStopButton" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false << false;
        QTest::newRow("Alt+Enter on Stop does nothing") << "StartStopButton" << int(Qt::Key_Return) << alt << true << true << true;
        QTest::newRow("Shift+Enter on Pauza does not pause") << "PausaButton" << int(Qt::Key_Return) << shift << true << true << true;
        QTest::newRow("Enter on Pauza pauses") << "PausaButton" << int(Qt::Key_Return) << none << true << true << false;
        QTest::newRow("Ctrl+S on Start does nothing") << "StartStopButton" << int(Qt::Key_S) << int(Qt::ControlModifier) << false << false << false;
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, started);
        QFETCH(bool, running);
        QFETCH(bool, timer);
        auto w = OpenMainWindow();
        if (started)
            w->StartStop();
        auto* target = w->findChild<QWidget*>(focus);
        target->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A start comes at once, not after Qt's animated click.
        QCOMPARE(w->Countdown().Running, running);
        QCOMPARE(w->Timer().isActive(), timer);
        QCOMPARE(MainControls(*w).StartStopButton->text(), QString(running ? "&Stop" : "&Start"));
        if (auto* edit = qobject_cast<QLineEdit*>(target); edit && modifiers == Qt::NoModifier)
            QVERIFY(edit->text().endsWith('s'));
    }

    void lampBoxDrawsAtOwnSizeAndClips()
    {
        QWidget parent;
        parent.resize(200, 200);
        LampBox box(&parent);
        box.setGeometry(0, 0, 105, 105);
        parent.show();
        const QColor background = box.grab().toImage().pixelColor(50, 50);

        QImage big(200, 200, QImage::Format_RGB32);
        big.fill(Qt::green);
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
        QCOMPARE(shown.pixelColor(49, 39), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(50, 39), background); // not stretched
        QCOMPARE(shown.pixelColor(49, 40), background);

        big.fill(Qt::yellow); // the box kept its own copy
        QCOMPARE(box.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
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
        QVERIFY(led.pixelColor(0, 0) != QColor(Qt::black) && led.pixelColor(0, 0) != QColor(255, 255, 0));
        w->Tick();
        QCOMPARE(MainControls(*w).Shape1->grab().toImage().pixelColor(4, 4), QColor(119, 119, 0));
    }

    void countdownOnTheRealTimer()
    {
        // Lamps on tick 1, release on tick 2: 1.5 s after Start.
        auto w = OpenMainWindow(1);
        w->Countdown().LightDelay = 0;
        w->Countdown().Time1 = 1;
        QElapsedTimer clock;
        QList<qint64> ticks;
        connect(&w->Timer(), &BeatTimer::timeout, w.get(), [&] { ticks << clock.elapsed(); });
        clock.start();
        QTest::keyClick(MainControls(*w).StartStopButton, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(MainControls(*w).Image5->picture(), QImage("sviti.bmp"), 3000);
        QCOMPARE(MainControls(*w).Label1->text(), QString("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->Countdown().Running, 3000);
        QCOMPARE(ticks.size(), 3);
        QCOMPARE(MainControls(*w).Image5->picture(), QImage("nesviti.bmp"));
        QCOMPARE(MainControls(*w).Label1->text(), QString("2"));
        QCOMPARE(int(w->Countdown().ImpulseCount), 3);
        // The beat: generous bounds, the benchmark measures it properly.
        for (int k = 0; k < ticks.size(); ++k)
            QVERIFY2(std::abs(ticks[k] - 500 * (k + 1)) < 100, qPrintable(QString::number(ticks[k])));
        QTest::qWait(700);
        QCOMPARE(ticks.size(), 3); // the timer is off after the release
    }
};

LUMAREK_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
