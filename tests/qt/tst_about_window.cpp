// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/lumarek_help.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace lumarek;

namespace {

// Runs `inside` once the About window is up as the modal window, then closes
// it; `openIt` is what opens it (and blocks until it is closed).
void WhileOpen(TForm2& about, const std::function<void()>& openIt, const std::function<void()>& inside)
{
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &about, [&] {
        if (ran || QApplication::activeModalWidget() != &about)
            return;
        ran = true;
        inside();
        about.close();
    });
    poll.start(10);
    openIt();
    QVERIFY(ran);
    QVERIFY(!about.isVisible());
}

const QStringList HelpText = {
    "Lumarek",
    "-------------------",
    "program pro start k autodráze",
    "", // the credit line, checked on its own
    "",
    "Help",
    "-------------------",
    "tlačítko Start/Stop spustí/zastaví odpočítávání",
    "tlačítko Pause pozastaví odpočítávání",
    "políčko Zpoždění1 určuje počet impulsů mezi rozsvěcením jednotlivých světel",
    "políčko Zpoždění2 určuje počet impulzů před započetím rozsvěcení světel",
    "zhasnutí všechl (start) proběhne náhodně do deseti vteřin po rozsvícení posledního světla",
    "impuls je indikován žlutou \"LED\", prodleva mezi impulsy je 500 ms",
    "program se ukončí příkazem \"zavřít\" v systémovém menu",
    "při startu se přehraje zvuk \"START.WAV\",",
    "jako rozsvícené světlo se načte \"SVITI.BMP\", jako zhasnuté \"NESVITI.BMP\"",
};

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAndText()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        QVERIFY(!about.isVisible());
        QCOMPARE(about.windowTitle(), QString("O programu, help"));
        QCOMPARE(about.size(), QSize(451, 222));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(about.font().family(), w->font().family());
        QCOMPARE(about.font().pointSize(), w->font().pointSize());

        QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
        QCOMPARE(memo->geometry(), QRect(0, 0, 451, 222));
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QStringList lines = memo->toPlainText().split('\n');
        QCOMPARE(lines.size(), 16);
        const QString credit = lines[3];
        QVERIFY(credit.endsWith(" (verze 1)"));
        QVERIFY(credit.contains("Lumar") && credit.contains("2026"));
        lines[3].clear();
        QCOMPARE(lines, HelpText);
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    void escapeDoesNotCloseIt()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        w->SetAboutWindow(&about);
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(about.isVisible());
            QTest::keyClick(FindControl<QTextEdit>(about, "Memo1"), Qt::Key_Escape);
            QTest::keyClick(&about, Qt::Key_Escape);
            QCoreApplication::processEvents();
            stillOpen = about.isVisible();
            about.close();
        });
        w->Button1Click();
        QVERIFY(stillOpen);
        QVERIFY(!about.isVisible());
    }

    void opensModallyAtItsPlaceAndKeepsWhatWasTyped()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        w->SetAboutWindow(&about);
        const auto open = [&] { QTest::mouseClick(MainControls(*w).Button1, Qt::LeftButton); };
        WhileOpen(about, open, [&] {
            QCOMPARE(about.pos(), QPoint(220, 174));
            QVERIFY(about.isModal());
            QCOMPARE(about.windowModality(), Qt::ApplicationModal);
            // Input through the window system, as a user's would come: blocked.
            QTest::keyClick(w->windowHandle(), Qt::Key_Return);
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, MainControls(*w).StartStopButton->geometry().center());
            QVERIFY(!w->Countdown().Running);
            QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
            memo->moveCursor(QTextCursor::End);
            QTest::keyClicks(memo, " ahoj");
        });
        about.move(300, 300);
        WhileOpen(about, open, [&] {
            QVERIFY(FindControl<QTextEdit>(about, "Memo1")->toPlainText().endsWith("\"NESVITI.BMP\" ahoj"));
            QCOMPARE(about.pos(), QPoint(300, 300)); // placed only when first shown
        });
        WhileOpen(about, open, [] {}); // and again
    }

    void countdownGoesOnBehindIt()
    {
        // Lamps on tick 2, release on tick 3: all while the window is open.
        auto w = OpenMainWindow(1);
        TForm2 about;
        w->SetAboutWindow(&about);
        w->Countdown().Time1 = 2;
        w->Countdown().LightDelay = 0;
        w->StartStop();
        WhileOpen(about, [&] { w->Button1Click(); }, [&] {
            QElapsedTimer clock;
            clock.start();
            bool sawLamps = false;
            while (w->Countdown().Running && clock.elapsed() < 4000) {
                QTest::qWait(20);
                sawLamps |= MainControls(*w).Image1->picture() == QImage("sviti.bmp");
            }
            QVERIFY(sawLamps);
            QVERIFY(!w->Countdown().Running);
            QCOMPARE(int(w->Countdown().ImpulseCount), 4);
            QCOMPARE(MainControls(*w).Image1->picture(), QImage("nesviti.bmp"));
            QVERIFY(w->MediaPlayer().StartSoundPlaying());
        });
    }
};

LUMAREK_TEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
