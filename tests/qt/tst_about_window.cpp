// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/about_window.h"
#include "support/time_limits.h"
#include "support/sound_session_probe.h"

#include "core/about_text.h"
#include "core/form_design.h"

#include <QClipboard>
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
    // Keeps `inside` to a single run, and tells afterwards whether the window ever became modal.
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &about, [&] {
        if (ran || QApplication::activeModalWidget() != &about)
            return;
        // Set before the call: `inside` may run the event loop, as qWait does, and the poll would
        // then enter it again.
        ran = true;
        inside();
        // A check that fails in `inside` returns only from that function, so the window is still
        // closed here and openIt comes back.
        about.close();
    });
    // Has to run before openIt, which blocks; the modal window's event loop then delivers the
    // timeouts.
    poll.start(10);
    openIt();
    // A failure here leaves only this helper. It is recorded, but the calling test goes on with
    // its next line.
    QVERIFY(ran);
    QVERIFY(!about.isVisible());
}

} // namespace

// Each test makes its own main window and its own TForm2 on the stack, joined by SetAboutWindow
// where the main window is to open it. Since opening blocks, what is checked on the open window
// runs from a timer, mostly through WhileOpen.
class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void windowAndText()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        QVERIFY(!about.isVisible());
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // The three hints are tested as one mask: a single one of them set fails the check.
        QVERIFY(
            !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        // Compared with the main window's font, not with a fixed name, so the test does not depend
        // on which fonts the machine has.
        QCOMPARE(about.font().family(), w->font().family());
        QCOMPARE(about.font().pointSize(), w->font().pointSize());

        QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QStringList lines;
        // A string_view need not end in a zero byte, so its length goes along.
        for (std::string_view line : AboutLines)
            lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
        QCOMPARE(memo->toPlainText(), lines.join('\n'));
        // Alignment belongs to each paragraph, so every block is visited. The mask drops the
        // vertical bits, which would spoil the comparison.
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    void escapeDoesNotCloseIt()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        w->SetAboutWindow(&about);
        bool stillOpen = false;
        // Queued before the window opens and run from its event loop, since Button1Click below
        // blocks.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(about.isVisible());
            // Sent once to the memo and once to the window itself, where an ordinary QDialog would
            // close on Escape.
            QTest::keyClick(FindControl<QTextEdit>(about, "Memo1"), Qt::Key_Escape);
            QTest::keyClick(&about, Qt::Key_Escape);
            QCoreApplication::processEvents();
            // Noted before close(), which is needed for Button1Click to return; after it the
            // window is hidden either way.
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
            QCOMPARE(about.pos(), QPoint(AboutWindowDesign.left, AboutWindowDesign.top)); // fits the screen here
            QVERIFY(about.isModal());
            QCOMPARE(about.windowModality(), Qt::ApplicationModal);
            // Input through the window system, as a user's would come: blocked.
            QTest::keyClick(w->windowHandle(), Qt::Key_Return);
            // The click lands on the start button, so if it or the Return above got through, the
            // countdown could be running at the next check.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                              MainControls(*w).StartStopButton->geometry().center());
            QVERIFY(!w->Countdown().Running());
            QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
            // Moved to the end so that the typed text is appended; the second opening looks for it
            // right after the last line.
            memo->moveCursor(QTextCursor::End);
            QTest::keyClicks(memo, " ahoj");
        });
        // Moved while hidden, away from the design's place, so that a second placing would show.
        about.move(300, 300);
        WhileOpen(about, open, [&] {
            QVERIFY(FindControl<QTextEdit>(about, "Memo1")->toPlainText().endsWith("\"NESVITI.BMP\" ahoj"));
            QCOMPARE(about.pos(), QPoint(300, 300)); // placed only when first shown
        });
        // Nothing to do inside: WhileOpen itself checks that the window came up modal and went
        // away.
        WhileOpen(about, open, [] {}); // and again
    }

    // Laying out a pasted megabyte without spaces held the window thread
    // for half a minute; a paste is cut to what fits under the limit.
    void aLongPasteIsCutAndTakesAMoment_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("wholeText");
        const QString megabyte(1 << 20, 'x');
        QString words;
        // Six characters a turn, so it ends at the first multiple of 6 not below 1048576, which is
        // 1048578.
        while (words.size() < (1 << 20))
            words += "slovo ";
        QString smiles;
        for (int i = 0; i < 1 << 18; ++i)
            smiles += QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units each
        QTest::newRow("a word") << QString(" ahoj") << 1 << false;
        QTest::newRow("a megabyte without spaces") << megabyte << 1 << false;
        QTest::newRow("a megabyte of words, three times") << words << 3 << false;
        QTest::newRow("a megabyte over the whole text") << megabyte << 1 << true;
        // One of the two is cut where a character would be split.
        QTest::newRow("characters of two units") << smiles << 1 << false;
        // prepend changes smiles itself, but the row above already holds its own copy. The x
        // shifts each pair by one unit, from even places to odd ones.
        QTest::newRow("characters of two units, after one of one") << smiles.prepend('x') << 1 << false;
    }
    void aLongPasteIsCutAndTakesAMoment()
    {
        QFETCH(QString, pasted);
        QFETCH(int, times);
        QFETCH(bool, wholeText);
        auto w = OpenMainWindow();
        TForm2 about;
        w->SetAboutWindow(&about);
        QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
        const QString before = memo->toPlainText();
        const auto limit = qsizetype(AboutTextLimit);
        // Set before opening, so that copying the text is not in the measured time.
        QGuiApplication::clipboard()->setText(pasted);
        qint64 took = 0;
        WhileOpen(
            about, [&] { w->Button1Click(); },
            [&] {
                // Pasting over a selection replaces it, so nothing of the old text may remain;
                // `kept` below is empty for this case.
                if (wholeText)
                    memo->selectAll();
                else
                    memo->moveCursor(QTextCursor::End);
                // Started after the cursor is placed, so only pasting and drawing are timed.
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < times; ++i) {
                    // Goes through the real shortcut, so the memo's own handling of a paste is
                    // what runs.
                    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
                    memo->repaint(); // laid out and drawn, as the user sees it
                }
                QCoreApplication::processEvents();
                took = clock.elapsed();
            });
        QGuiApplication::clipboard()->clear();
        qInfo("%d paste(s) of %lld characters: %lld ms", times, qint64(pasted.size()), took);
        // The measured milliseconds are checked only after the window has closed; the scale
        // stretches the one-second limit.
        QVERIFY(took < 1000 * lumarek::testing::TimeLimitScale);
        const QString text = memo->toPlainText();
        const QString kept = wholeText ? QString() : before;
        if (kept.size() + pasted.size() <= limit) {
            QCOMPARE(text, kept + pasted);
            return;
        }
        QVERIFY(text.size() <= limit);
        QVERIFY(text.size() >= limit - 1); // one less where a character of two units would not fit
        QVERIFY(text.startsWith(kept));
        // What got in must be the beginning of the pasted text. For the row pasted three times
        // this also means that the later pastes left no second beginning behind.
        QCOMPARE(text.mid(kept.size()), pasted.left(text.size() - kept.size()));
        // A high surrogate at the end would be the first half of a character whose second half was
        // cut off.
        QVERIFY(!text.back().isHighSurrogate());
    }

    void countdownGoesOnBehindIt()
    {
        // Lamps on tick 2, release on tick 3: all while the window is open.
        auto w = OpenMainWindow(1);
        TForm2 about;
        w->SetAboutWindow(&about);
        w->Countdown().TakeLightDelay(0);
        w->Countdown().TakeTime1(2);
        w->StartStop();
        WhileOpen(
            about, [&] { w->Button1Click(); },
            [&] {
                QElapsedTimer clock;
                clock.start();
                bool sawLamps = false;
                // The beat is 500 ms, so the third tick is due about 1.5 s after the start; 4 s
                // leaves room and still ends the loop if the countdown hangs.
                while (w->Countdown().Running() && clock.elapsed() < 4000) {
                    // Waits with the event loop running. A plain sleep would hold up the ticks
                    // that the loop is waiting for.
                    QTest::qWait(20);
                    // Once seen it stays true: the lamps are dark again by the end, so one look
                    // afterwards would miss them.
                    sawLamps |= MainControls(*w).Image1->picture() == QImage("sviti.bmp");
                }
                QVERIFY(sawLamps);
                QVERIFY(!w->Countdown().Running());
                QCOMPARE(int(w->Countdown().ImpulseCount()), 4);
                // The release has put the unlit picture back, still behind the open window.
                QCOMPARE(MainControls(*w).Image1->picture(), QImage("nesviti.bmp"));
                QVERIFY(SoundSessionProbe(w->MediaPlayer()).StartSoundPlaying());
            });
    }
};

LUMAREK_TEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
