// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "qt_driver.h"

#include "support/behaviour_tables.h"
#include "support/modal_boxes.h"
#include "support/test_main.h"
#include "support/window_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

using namespace lumarek;

// Checks when text typed in the two delay fields reaches the countdown: leaving a field for
// another place in the same window takes it over, while losing focus to another window, a menu or
// a click on a passive control does not. The handwritten tests open a main window, usually enter a
// field through Enter, type, move on, and then read the Sequencer, the focused widget and the
// boxes that ModalBoxes saw. A watcher has to exist before the keystroke that raises a message,
// because that keystroke does not return until the box has closed. The table-driven slots play
// rows from the shared behaviour tables.
class TestDelayFields : public QObject {
    Q_OBJECT
private:
    static QLineEdit* Field(TForm1& w, const QString& name) { return w.findChild<QLineEdit*>(name); }

    // Enters the field by keyboard, as a user tabbing into it would.
    static void Enter(TForm1& w, QLineEdit* field)
    {
        // Time1Edit is reached backwards: leaving LightDelayEdit always ends on Start/Stop.
        const bool forward = field == MainControls(w).LightDelayEdit;
        // Start one stop away from the field: Tab from PausaButton leads to LightDelayEdit, and
        // Shift+Tab from Button1 leads back to Time1Edit. The cast gives both branches the type
        // QWidget*.
        QWidget* before = forward ? static_cast<QWidget*>(MainControls(w).PausaButton) : MainControls(w).Button1;
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, forward ? Qt::Key_Tab : Qt::Key_Backtab);
        // A mismatch returns from this helper only; the calling test is marked as failed but runs
        // on.
        QCOMPARE(QApplication::focusWidget(), field);
    }

private slots:
    void initTestCase() { StartInDataFolder(); }

    // Qt Test runs the slot of the same name without _data once for each row added here, so both
    // must name the same table.
    void leavingAFieldTakesItsText_data() { AddTableRows(testing::FieldRows); }
    void leavingAFieldTakesItsText() { LUMAREK_PLAY_ROW(testing::FieldRows); }

    void tabFromTheDelayPassesOverTheOtherField()
    {
        auto w = OpenMainWindow();
        ModalBoxes watcher;
        // Setting the text from code gives the field no focus, so the bad text sits there unread.
        // Had Tab passed through this field, leaving it would have raised a message.
        MainControls(*w).Time1Edit->setText("not a number");
        Enter(*w, MainControls(*w).LightDelayEdit);
        QTest::keyClick(MainControls(*w).LightDelayEdit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), MainControls(*w).StartStopButton);
        QVERIFY(watcher.seen.isEmpty()); // Time1Edit was never entered, so never left
        QCOMPARE(int(w->Countdown().Time1()), 20);
    }

    void enterMovesToStartAndASecondEnterStarts_data() { AddTableRows(testing::EnterRows); }
    void enterMovesToStartAndASecondEnterStarts() { LUMAREK_PLAY_ROW(testing::EnterRows); }

    void mouseClickOnStartTakesTheNumberFirst()
    {
        auto w = OpenMainWindow(0);
        QLineEdit* edit = MainControls(*w).LightDelayEdit;
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(edit->selectedText().isEmpty()); // a click does not select
        // The click left nothing selected, so without this the 3 would be added to the old number
        // instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, "3");
        // Pressing the mouse moves focus to the button before its release clicks it. The field's 3
        // is therefore taken before the countdown starts, and the release comes at 32 + 3 = 35.
        QTest::mouseClick(MainControls(*w).StartStopButton, Qt::LeftButton);
        const Sequencer& s = w->Countdown();
        QVERIFY(s.Running());
        QCOMPARE(int(s.LightDelay()), 3);
        QCOMPARE(int(s.Time5()), 32);
        QCOMPARE(int(s.ReleaseTime()), 35);
    }

    void focusLostOutsideTheWindowTakesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another window") << "window";
        QTest::newRow("context menu") << "menu";
        QTest::newRow("click on a lamp, the LED or a label") << "click";
    }
    void focusLostOutsideTheWindowTakesNothing()
    {
        QFETCH(QString, how);
        auto w = OpenMainWindow();
        ModalBoxes watcher;
        QLineEdit* edit = MainControls(*w).Time1Edit;
        Enter(*w, edit);
        // Text that is not a number makes a wrong takeover visible twice: as a message box and as
        // a changed Time1.
        QTest::keyClicks(edit, "junk");
        if (how == "window") {
            QWidget other;
            other.show();
            QApplication::setActiveWindow(&other);
            QCOMPARE(QApplication::activeWindow(), &other);
            // Make the main window active again while the other still exists; it is destroyed at
            // the end of this block.
            QApplication::setActiveWindow(w.get());
        } else if (how == "menu") {
            QMenu menu(w.get());
            menu.addAction("Copy");
            // Unlike exec(), popup() returns at once, so the test itself can wait for the menu and
            // close it.
            menu.popup(edit->mapToGlobal(QPoint(5, 5)));
            QTRY_VERIFY(menu.isVisible());
            menu.close();
        } else {
            for (QWidget* c : std::initializer_list<QWidget*>{MainControls(*w).Image3, MainControls(*w).Shape1,
                                                              MainControls(*w).Label1, MainControls(*w).Label2})
                QTest::mouseClick(c, Qt::LeftButton);
        }
        // Let queued events run first, so that a box raised late would still be seen by the next
        // check.
        QTest::qWait(20);
        QVERIFY(watcher.seen.isEmpty());
        QCOMPARE(int(w->Countdown().Time1()), 20);
        QCOMPARE(edit->text(), QString("junk"));
        // Moving on within the window later still takes it over.
        QApplication::setActiveWindow(w.get());
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Tab);
        // The whole list is compared, so the junk must be refused exactly once, on this Tab and
        // not before.
        QCOMPARE(watcher.Texts(), QStringList{"Cislo musi byt v rozsahu 0..255"});
    }

    void messageBoxClosesWithEnterOrEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void messageBoxClosesWithEnterOrEscape()
    {
        QFETCH(int, key);
        auto w = OpenMainWindow();
        bool pressed = false;
        // A QPointer turns null when its object is destroyed, which is how the test later tells
        // that the box is gone and not merely hidden.
        QPointer<QMessageBox> seenBox;
        // Press the key in the box and let it close itself.
        ModalBoxes watcher([&](QMessageBox& box) {
            // The watcher can call this again while the box is still open; the flag makes sure the
            // key is sent once.
            if (!pressed) {
                pressed = true;
                seenBox = &box;
                QTest::keyClick(&box, Qt::Key(key));
            }
            return false;
        });
        QLineEdit* edit = MainControls(*w).LightDelayEdit;
        Enter(*w, edit);
        QTest::keyClicks(edit, "x");
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(pressed);
        QVERIFY(!seenBox); // closed and gone
        QCOMPARE(edit->text(), QString("1"));
        QCOMPARE(int(w->Countdown().LightDelay()), 1);
        QCOMPARE(w->focusWidget(), MainControls(*w).StartStopButton); // offscreen, the window stays inactive
    }

    void ticksGoOnWhileTheMessageIsOpen()
    {
        auto w = OpenMainWindow();
        QElapsedTimer open;
        int ticksWhileOpen = -1;
        ModalBoxes watcher([&](QMessageBox&) {
            if (!open.isValid()) {
                open.start();
                // Holds the impulse count at first sight of the box, and at closing is turned into
                // the difference: 1 at first and 3 at the end gives 2.
                ticksWhileOpen = w->Countdown().ImpulseCount();
            }
            // At a beat of 500 ms, any stretch of 1300 ms contains at least two ticks, hence the
            // lower bound of 2 below.
            if (open.elapsed() < 1300)
                return false;
            ticksWhileOpen = w->Countdown().ImpulseCount() - ticksWhileOpen;
            return true;
        });
        w->StartStop();
        QLineEdit* edit = MainControls(*w).Time1Edit;
        Enter(*w, edit);
        QTest::keyClicks(edit, "?");
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY2(ticksWhileOpen >= 2, qPrintable(QString::number(ticksWhileOpen)));
        QVERIFY(w->Countdown().Running());
        QCOMPARE(int(w->Countdown().Time1()), 0);
    }

    void newTime1DuringACountdownMovesTheLamps()
    {
        auto w = OpenMainWindow(3);
        w->StartStop();
        // The first tick shows 0, so twelve ticks cover 0 to 11. The tick after the edit is number
        // 12, exactly the new Time1, and lights the first lamp while the second waits for 14.
        for (int i = 0; i < 12; ++i)
            w->Tick();
        QLineEdit* edit = MainControls(*w).Time1Edit;
        Enter(*w, edit);
        QTest::keyClicks(edit, "12");
        QTest::keyClick(edit, Qt::Key_Return);
        const Sequencer& s = w->Countdown();
        QCOMPARE((QList<int>{s.Time1(), s.Time2(), s.Time3(), s.Time4(), s.Time5(), s.ReleaseTime()}),
                 (QList<int>{12, 14, 16, 18, 20, 33}));
        w->Tick();
        QCOMPARE(MainControls(*w).Image1->picture(), QImage("sviti.bmp"));
        QCOMPARE(MainControls(*w).Image2->picture(), QImage("nesviti.bmp"));
    }
};

LUMAREK_TEST_MAIN(TestDelayFields)
#include "tst_delay_fields.moc"
