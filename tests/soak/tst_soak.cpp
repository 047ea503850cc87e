// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/process_memory.h"
#include "support/modal_boxes.h"
#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/lamp_box.h"
#include "qt/about_window.h"

#include <QLineEdit>

using namespace lumarek;

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    // 100 000 ticks through the real window, with starts, stops, pauses,
    // delay edits and About openings mixed in at random (but repeatably).
    void hundredThousandTicks()
    {
        auto w = OpenMainWindow(7);
        TForm2 about;
        w->SetAboutWindow(&about);
        ModalBoxes boxes;
        const MainControls c(*w);
        const QImage unlit("nesviti.bmp");
        std::uint32_t seed = 2024;
        const auto roll = [&](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        const QStringList texts = {"0", "1", "2", "7", "20", "255", "$1F", " 3", "x", "", "300", "-1"};
        int ticks = 0, starts = 0, pauses = 0, edits = 0, abouts = 0;
        long rssAfterWarmUp = 0;
        while (ticks < 100'000) {
            const Sequencer& s = w->Countdown();
            const std::uint32_t action = roll(1000);
            if (w->Timer().isActive() && action < 960) {
                w->Tick();
                ++ticks;
            } else if (action < 975 || !s.Running()) {
                w->StartStop();
                ++starts;
            } else if (action < 985) {
                w->Paused();
                ++pauses;
            } else if (action < 998) {
                QApplication::setActiveWindow(w.get()); // boxes and About take it away
                QLineEdit* field = roll(2) ? c.LightDelayEdit : c.Time1Edit;
                field->setFocus(Qt::TabFocusReason);
                field->setText(texts[int(roll(std::uint32_t(texts.size())))]);
                c.Button1->setFocus(Qt::TabFocusReason);
                ++edits;
            } else {
                QTimer::singleShot(0, &about, &QDialog::accept);
                w->Button1Click();
                ++abouts;
            }
            // What the window shows agrees with the countdown.
            QCOMPARE(c.StartStopButton->text(), QString(s.Running() ? "&Stop" : "&Start"));
            if (!s.Running()) {
                QVERIFY(!w->Timer().isActive());
                QCOMPARE(c.Image3->picture(), unlit);
            }
            if (ticks % 1000 == 0)
                QCoreApplication::processEvents();
            if (ticks == 10'000 && rssAfterWarmUp == 0)
                rssAfterWarmUp = lumarek::ProcessMemoryKb("VmRSS");
        }
        const long growth = lumarek::ProcessMemoryKb("VmRSS") - rssAfterWarmUp;
        qInfo("%d ticks, %d starts or stops, %d pauses, %d edits, %d About openings, %d boxes; RSS grew %ld kB", ticks,
              starts, pauses, edits, abouts, int(boxes.seen.size()), growth);
#ifndef __SANITIZE_ADDRESS__ // ASan holds freed memory back, so RSS says nothing there; LSan checks the leaks
        QVERIFY2(growth <= 1024, qPrintable(QString("RSS grew by %1 kB").arg(growth)));
#endif
        QVERIFY(starts > 1000 && pauses > 500 && edits > 1000 && abouts > 100);
        // The fields and the delays agree at the end, too.
        QCOMPARE(int(w->Countdown().LightDelay()), c.LightDelayEdit->text().trimmed().replace("$1F", "31").toInt());
    }
};

LUMAREK_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
