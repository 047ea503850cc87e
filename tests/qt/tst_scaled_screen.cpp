// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The windows on a small X screen (Xvfb, 1024 x 768) at the scale factor
// that QT_SCALE_FACTOR sets, as the user's desktop may.
#include "support/modal_boxes.h"
#include "support/test_main.h"
#include "support/window_fixture.h"
#include "support/x_window_system.h"

#include "qt/about_window.h"
#include "qt/message_boxes.h"

#include "core/form_design.h"

#include <QAbstractTextDocumentLayout>
#include <QScreen>
#include <QTextBlock>

namespace {

// The frame's place on the work area: inside it where it fits, else at its
// top-left corner.
void CheckOnScreen(const QWidget& window)
{
    // Qt gives both rectangles in logical pixels, and the work area leaves out space reserved by
    // panels.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (frame.width() <= area.width()) {
        // QRect::right() is left + width - 1, the last column inside, so equality still means that
        // the frame fits.
        QVERIFY2(frame.left() >= area.left() && frame.right() <= area.right(),
                 qPrintable(QString::number(frame.left())));
    } else {
        QCOMPARE(frame.left(), area.left());
    }
    if (frame.height() <= area.height()) {
        QVERIFY(frame.top() >= area.top() && frame.bottom() <= area.bottom());
    } else {
        QCOMPARE(frame.top(), area.top());
    }
    // Where the X server has it, in the screen's own pixels.
    const QPoint onScreen = x11::RootPosition(window);
    QVERIFY2(onScreen.x() >= 0 && onScreen.y() >= 0, qPrintable(QString("%1,%2").arg(onScreen.x()).arg(onScreen.y())));
}

} // namespace

// Runs under one scale factor per process, since Qt reads QT_SCALE_FACTOR at startup; another
// factor needs another run.
class TestScaledScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The X server is asked for window positions later, so another platform plugin must fail
        // here. A failure in initTestCase keeps the other slots from running.
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        qInfo("scale factor %s, screen %dx%d logical pixels", qgetenv("QT_SCALE_FACTOR").constData(),
              QGuiApplication::primaryScreen()->geometry().width(),
              QGuiApplication::primaryScreen()->geometry().height());
    }

    void mainWindowStaysOnTheScreen()
    {
        auto w = OpenMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        CheckOnScreen(*w);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are whole pixels, so odd and even widths may differ by one through rounding.
        if (w->frameGeometry().width() <= area.width())
            QVERIFY(qAbs(w->frameGeometry().center().x() - area.center().x()) <= 1); // centred where it fits
    }

    void aboutTextFitsAndTheWindowStaysOnTheScreen()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        CheckOnScreen(about);
        QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
        QTextDocument* text = memo->document();
        const QTextBlock last = text->lastBlock();
        // The bottom of the last block is the height the text needs; if it is within the viewport,
        // nothing has to be scrolled to.
        const qreal bottom = text->documentLayout()->blockBoundingRect(last).bottom();
        qInfo("text %g of %d pixels high", bottom, memo->viewport()->height());
        qInfo("font %g points", memo->font().pointSizeF());
        QVERIFY2(bottom <= memo->viewport()->height(),
                 qPrintable(QString("%1 > %2").arg(bottom).arg(memo->viewport()->height())));
        // The text has to fit at the designed size; a window that grew to make room would fail
        // here.
        QCOMPARE(about.size(),
                 QSize(lumarek::AboutWindowDesign.client.width, lumarek::AboutWindowDesign.client.height));
    }

    void boxIsCentredOnTheScreen()
    {
        auto w = OpenMainWindow();
        // The box is on screen only while ShowMessage waits, so its place is checked inside the
        // callback. Returning true then lets the watcher close it.
        ModalBoxes watcher([](QMessageBox& box) {
            CheckOnScreen(box);
            return true;
        });
        ShowMessage(QStringLiteral("Cislo musi byt v rozsahu 1..255"));
        QCOMPARE(watcher.seen.size(), 1);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The box is gone by now, so this uses the centre the watcher recorded.
        QVERIFY(qAbs(watcher.seen[0].centre.x() - area.center().x()) <= 1);
    }
};

LUMAREK_TEST_MAIN(TestScaledScreen)
#include "tst_scaled_screen.moc"
