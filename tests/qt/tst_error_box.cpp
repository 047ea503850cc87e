// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "qt_driver.h"

#include "support/behaviour_tables.h"
#include "support/modal_boxes.h"
#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/error_boundary.h"

#include <stdexcept>

// An error that leaves a handler ends in the application's error box at the
// handler's own boundary, and the program goes on.
class TestErrorBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { StartInDataFolder(); }

    void shown_data() { AddTableRows(lumarek::testing::ErrorBoxRows); }
    void shown() { LUMAREK_PLAY_ROW(lumarek::testing::ErrorBoxRows); }

    // From a handler a click runs, again and again.
    void fromAClickedHandler()
    {
        ModalBoxes watcher;
        TForm1 w([] { return 0u; });
        w.show();
        int clicks = 0;
        connect(MainControls(w).Button1, &QPushButton::clicked, &w, [&] {
            ReportingErrors([&] {
                ++clicks;
                throw std::runtime_error("Something failed");
            });
        });
        QTest::mouseClick(MainControls(w).Button1, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QString("Something failed."));
        QTest::mouseClick(MainControls(w).Button1, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QCOMPARE(clicks, 2);
        QTest::keyClick(MainControls(w).StartStopButton, Qt::Key_Return);
        QVERIFY(w.Countdown().Running());
    }
};

LUMAREK_TEST_MAIN(TestErrorBox)
#include "tst_error_box.moc"
