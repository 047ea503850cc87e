// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/modal_boxes.h"
#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/lamp_box.h"
#include "qt/message_boxes.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace lumarek;

namespace {

QString Shipped(const QString& name) { return qEnvironmentVariable("LUMAREK_DATA") + "/" + name; }

// How each data file is laid into the folder the program starts in.
enum class Lay { Good, Missing, Text, CutInHalf, Folder };

void LayFile(const QDir& dir, const QString& name, Lay lay)
{
    const QString path = dir.filePath(name);
    QFile source(Shipped(name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile out(path);
    switch (lay) {
    case Lay::Missing: return;
    case Lay::Folder: QVERIFY(dir.mkdir(name)); return;
    case Lay::Good: QVERIFY(out.open(QIODevice::WriteOnly)); out.write(bytes); return;
    case Lay::CutInHalf: QVERIFY(out.open(QIODevice::WriteOnly)); out.write(bytes.left(bytes.size() / 2)); return;
    case Lay::Text: QVERIFY(out.open(QIODevice::WriteOnly)); out.write("not a picture, not a sound\n"); return;
    }
}

} // namespace

Q_DECLARE_METATYPE(Lay)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void eachBadFileHasItsOwnBoxAndStartUpGoesOn_data()
    {
        QTest::addColumn<Lay>("unlit");
        QTest::addColumn<Lay>("lit");
        QTest::addColumn<Lay>("sound");
        QTest::addColumn<QStringList>("boxes"); // "*" stands for the sound library's own text
        const QString noUnlit = "Cannot open file nesviti.bmp.", noLit = "Cannot open file sviti.bmp.";
        const QString noSound = "Cannot open file start.wav.", invalid = "Bitmap image is not valid.";
        QTest::newRow("all there") << Lay::Good << Lay::Good << Lay::Good << QStringList();
        QTest::newRow("no files") << Lay::Missing << Lay::Missing << Lay::Missing << QStringList{noUnlit, noLit, noSound};
        QTest::newRow("dark lamp missing") << Lay::Missing << Lay::Good << Lay::Good << QStringList{noUnlit};
        QTest::newRow("lit lamp missing") << Lay::Good << Lay::Missing << Lay::Good << QStringList{noLit};
        QTest::newRow("sound missing") << Lay::Good << Lay::Good << Lay::Missing << QStringList{noSound};
        QTest::newRow("dark lamp is text") << Lay::Text << Lay::Good << Lay::Good << QStringList{invalid};
        QTest::newRow("lit lamp cut in half") << Lay::Good << Lay::CutInHalf << Lay::Good << QStringList{invalid};
        QTest::newRow("dark lamp is a folder") << Lay::Folder << Lay::Good << Lay::Good << QStringList{noUnlit};
        QTest::newRow("sound is text") << Lay::Good << Lay::Good << Lay::Text << QStringList{"*"};
        QTest::newRow("everything wrong") << Lay::Text << Lay::Folder << Lay::Text << QStringList{invalid, noLit, "*"};
    }
    void eachBadFileHasItsOwnBoxAndStartUpGoesOn()
    {
        QFETCH(Lay, unlit);
        QFETCH(Lay, lit);
        QFETCH(Lay, sound);
        QFETCH(QStringList, boxes);
        QTemporaryDir dir;
        LayFile(QDir(dir.path()), "nesviti.bmp", unlit);
        LayFile(QDir(dir.path()), "sviti.bmp", lit);
        LayFile(QDir(dir.path()), "start.wav", sound);
        QDir::setCurrent(dir.path());

        ModalBoxes watcher;
        TForm1 w([] { return 0u; });
        QCOMPARE(watcher.seen.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            const ModalBoxes::Seen& box = watcher.seen[i];
            if (boxes[i] == "*") // as it comes, with the full stop rule applied
                QVERIFY(box.text.size() > 1 && box.text == WithFullStop(box.text));
            else
                QCOMPARE(box.text, boxes[i]);
            QCOMPARE(box.caption, QString("Lumarek"));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QStringList{"OK"});
        }

        // The rest of start-up ran as usual.
        const MainControls c(w);
        QCOMPARE(c.Shape1->fillColour(), BrightYellow);
        QCOMPARE(c.LightDelayEdit->text(), QString("2"));
        QCOMPARE(c.Time1Edit->text(), QString("20"));
        const Sequencer& s = w.Countdown();
        QCOMPARE((QList<int>{s.LightDelay, s.Time1, s.Time2, s.Time3, s.Time4, s.Time5}),
                 (QList<int>{2, 20, 22, 24, 26, 28}));
        const bool dark = unlit == Lay::Good;
        for (LampBox* lamp : {c.Image1, c.Image2, c.Image3, c.Image4, c.Image5})
            QCOMPARE(lamp->picture().isNull(), !dark);
        QCOMPARE(w.MediaPlayer().SoundOpen(), sound == Lay::Good);

        // A whole countdown works; without the sound the release is silent.
        w.Countdown().Time1 = 0;
        w.Countdown().LightDelay = 0;
        w.StartStop();
        w.Tick();
        QCOMPARE(c.Image1->picture().isNull(), !dark);
        QVERIFY(!s.Running);
        QVERIFY(!w.Timer().isActive());
        QCOMPARE(int(s.ImpulseCount), 1);
        QCOMPARE(watcher.seen.size(), boxes.size());
    }

    void fullStopRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file a.bmp" << "Cannot open file a.bmp.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("exclamation sorts before") << "Stop!" << "Stop!";
        QTest::newRow("closing bracket sorts before") << "(x)" << "(x)";
        QTest::newRow("digit sorts after") << "Error 5" << "Error 5.";
        QTest::newRow("slash sorts after") << "a/" << "a/.";
        QTest::newRow("diacritic sorts after") << "Zpoždění" << "Zpoždění.";
        QTest::newRow("empty") << "" << "";
    }
    void fullStopRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(text), shown);
    }
};

LUMAREK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
