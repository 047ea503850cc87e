// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/process_memory.h"
#include "sound/audio_out.h"
#include "files/picture_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <unistd.h>

using namespace lumarek;

namespace {

QString FilesDir() { return qEnvironmentVariable("LUMAREK_TEST_FILES"); }

struct Entry {
    QString name, kind, expect, note;
};

QList<Entry> Manifest()
{
    QList<Entry> entries;
    QFile manifest(FilesDir() + "/manifest.tsv");
    if (!manifest.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 3)
            entries.append({QString(f[0]), QString(f[1]), QString(f[2]), QString(f.value(3))});
    }
    return entries;
}

void AddRows(const QString& kind)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    for (const Entry& e : Manifest())
        if (e.kind == kind)
            QTest::newRow(qPrintable(e.name)) << e.name << (e.expect == "ok");
}


QString LoadError(const QString& path)
{
    try {
        LoadBitmapFile(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(Manifest().size() > 40, "no test files: run tools/make-test-files.py"); }

    void bitmaps_data() { AddRows("bmp"); }
    void bitmaps()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QDir::setCurrent(FilesDir());
        if (!valid) {
            QCOMPARE(LoadError(name), QString("Bitmap image is not valid"));
            return;
        }
        const QImage picture = LoadBitmapFile(name);
        QVERIFY(!picture.isNull());
        // A red disc in the middle; a green mark at the top-left shows the
        // picture is the right way up (the 1-bit one has it red).
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        QVERIFY2(centre.red() > 200 && centre.green() < 60, qPrintable(centre.name()));
        const QColor mark = picture.pixelColor(3, 3);
        QVERIFY2(name.contains("1bit") ? mark.red() > 200 : mark.green() > 200 && mark.red() < 60,
                 qPrintable(mark.name()));
    }

    void filesThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "link";
        QTest::newRow("no read permission") << "unreadable";
    }
    void filesThatCannotBeOpened()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        if (how == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("sviti.bmp"));
        } else if (how == "link") {
            QVERIFY(QFile::link(dir.filePath("gone.bmp"), dir.filePath("sviti.bmp")));
        } else {
            if (geteuid() == 0)
                QSKIP("root reads every file");
            QFile::copy(FilesDir() + "/bmp_24bit.bmp", dir.filePath("sviti.bmp"));
            QFile::setPermissions(dir.filePath("sviti.bmp"), QFileDevice::WriteOwner);
        }
        QCOMPARE(LoadError("sviti.bmp"), QString("Cannot open file sviti.bmp"));
        AudioOut audio;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, audio.Open("sviti.bmp"));
    }

    void sounds_data() { AddRows("wav"); }
    void sounds()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QDir::setCurrent(FilesDir());
        AudioOut audio;
        QString error;
        const long rssBefore = lumarek::ProcessMemoryKb("VmRSS");
        QElapsedTimer clock;
        clock.start();
        try {
            audio.Open(name.toStdString());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        qInfo("%s: %s in %lld ms, RSS %+ld kB", qPrintable(name), error.isEmpty() ? "opened" : qPrintable(error),
              clock.elapsed(), lumarek::ProcessMemoryKb("VmRSS") - rssBefore);
        QCOMPARE(audio.SoundOpen(), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (valid) {
            QVERIFY(clock.elapsed() < 10000);
            audio.PlayStartSound({lumarek::SteadyNow(), lumarek::Nanos(0)});
            QVERIFY(audio.StartSoundPlaying());
        }
    }
};

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_data_files.moc"
