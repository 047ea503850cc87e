// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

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
    void shownAndTheProgramGoesOn()
    {
        QDir::setCurrent(qEnvironmentVariable("LUMAREK_DATA"));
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
        QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.seen[0].caption, QString("Lumarek"));
        QTest::mouseClick(MainControls(w).Button1, Qt::LeftButton);
        QTRY_COMPARE(watcher.seen.size(), 2);
        QCOMPARE(clicks, 2);
        QTest::keyClick(MainControls(w).StartStopButton, Qt::Key_Return);
        QVERIFY(w.Countdown().Running);
    }
};

LUMAREK_TEST_MAIN(TestErrorBox)
#include "tst_error_box.moc"
