// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "support/fifo_unblocker.h"
#include "support/file_bytes.h"
#include "support/process_memory.h"
#include "support/sound_session_probe.h"
#include "support/test_files.h"
#include "support/time_limits.h"
#include "sound/audio_out.h"
#include "qt/picture_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumarek;

namespace {

// Loads good, broken and unopenable files through LoadBitmapFile and AudioOut, and checks the
// result or the exact error text. The rows made from TestFiles say whether a file is valid and,
// for pictures, which pixels it must show; the tests then open it by bare name with this folder as
// the current one. Refusals arrive as std::runtime_error and are turned into text, where empty
// means the load went well. Memory and CPU time are watched too, so a file that is refused or read
// only at great cost also fails.
QString FilesDir() { return qEnvironmentVariable("LUMAREK_TEST_FILES"); }

// The values streamed into a row must follow the order and types of the columns above, which the
// test fetches by name.
void AddRows(const std::string& kind)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    for (const testing::TestFile& file : testing::TestFiles(kind))
        QTest::newRow(file.name.c_str()) << QString::fromStdString(file.name) << file.valid;
}

// Gives the refusal's text, or an empty string if the picture loaded; the picture itself is
// dropped. Exceptions not derived from std::runtime_error pass through and fail the test.
QString LoadError(const QString& path)
{
    try {
        LoadBitmapFile(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// A 200 x 200 run-length picture, palette green (index 0) and red, whose
// stream sets ten red pixels at the start of the bottom row and ends there.
QByteArray RunLengthPictureEndingEarly()
{
    // The QByteArray copies the bytes, so they outlive the local buffer.
    const testing::Bytes b = testing::RunLengthBitmap(200, 200, 8, {0x0a, 0x01, 0x00, 0x01});
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// All the threads' CPU time: the sound is read on a thread of its own.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Whole seconds plus the nanosecond part: 1 s and 500000000 ns give 1.5. Only the difference
    // between two calls is of use.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs before the other tests, and a failure here skips them all. Without it, an absent
        // set of files would leave the tables empty and the run would look fine.
        QVERIFY2(testing::TestFiles("bmp").size() + testing::TestFiles("wav").size() > 40,
                 "no test files: run tools/make-test-files.py");
    }

    // Each picture of the matrix is refused with the usual text, or shows
    // the pixels the script drew, opaque, the right way up.
    void bitmaps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("pixels");
        for (const testing::TestFile& file : testing::TestFiles("bmp")) {
            QString pixels;
            // The pixels travel as one text, which ParseProbes takes apart again: x 3, y 4 and
            // colour 0xff become "3,4=0000ff " with the colour padded to six hex digits.
            for (const testing::Probe& p : file.pixels)
                pixels += QString("%1,%2=%3 ").arg(p.x).arg(p.y).arg(p.rgb, 6, 16, QChar('0'));
            QTest::newRow(file.name.c_str()) << QString::fromStdString(file.name) << file.valid << pixels;
        }
    }
    void bitmaps()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QString, pixels);
        // The current folder belongs to the whole process and other tests change it, so it is set
        // anew for each row.
        QDir::setCurrent(FilesDir());
        if (!valid) {
            // One text for all broken pictures, whatever is wrong with them.
            QCOMPARE(LoadError(name), QString("Bitmap image is not valid"));
            return;
        }
        const QImage picture = LoadBitmapFile(name);
        QVERIFY(!picture.isNull());
        const std::vector<testing::Probe> probes = testing::ParseProbes(pixels.toStdString());
        // The loop below passes on an empty list, so a row that lost its pixels must fail here.
        QVERIFY(probes.size() >= 4);
        for (const testing::Probe& p : probes) {
            const QRgb got = picture.pixel(p.x, p.y);
            // The mask takes the alpha out of the colour comparison, so it is checked on its own:
            // a picture with the right colours but see-through fails.
            QVERIFY2(qAlpha(got) == 255 && testing::CloseTo(got & 0xFFFFFF, p.rgb),
                     qPrintable(QString("%1,%2 is #%3, alpha %4; wanted #%5")
                                    .arg(p.x)
                                    .arg(p.y)
                                    .arg(got & 0xFFFFFF, 6, 16, QChar('0'))
                                    .arg(qAlpha(got))
                                    .arg(p.rgb, 6, 16, QChar('0'))));
        }
    }

    // Qt leaves what the stream skips as whatever the memory held before;
    // it must come out as index 0, as the system's own reader gives it.
    void runLengthPictureEndingEarlyIsIndexZeroWhereUnset()
    {
        const QByteArray file = RunLengthPictureEndingEarly();
        // Whether the decoder gets the dirtied block back is up to the allocator, so one round
        // could pass by luck.
        for (int round = 0; round < 3; ++round) {
            // Memory of the picture's size, dirty and freed, for the decoder to reuse.
            void* dirt = std::malloc(200 * 200);
            // One byte for each of the 40000 pixels. The fill is neither index 0 nor 1, so a pixel
            // left over from it is counted in `other`.
            std::memset(dirt, 0x5a, 200 * 200);
            std::free(dirt);
            const QImage picture = LoadBitmapData(file);
            QCOMPARE(picture.size(), QSize(200, 200));
            QCOMPARE(picture.format(), QImage::Format_Indexed8);
            int red = 0, other = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x) {
                    // QImage counts rows from the top, so the picture's bottom row is y 199; its
                    // first ten pixels are red.
                    const int expected = y == 199 && x < 10 ? 1 : 0;
                    const int index = picture.pixelIndex(x, y);
                    red += index == 1;
                    other += index != expected;
                }
            // Checks the count besides the places, so a failure tells missing red pixels from
            // stray ones.
            QCOMPARE(red, 10);
            QCOMPARE(other, 0);
            // The indices could be right with a wrong palette: an unset pixel must also come out
            // in the colour of index 0.
            QCOMPARE(picture.pixelColor(100, 100), QColor(Qt::green));
        }
    }

    void filesThatCannotBeOpened_data()
    {
        // The value picks the branch in the test, and for the two devices it is also the path
        // linked to. "missing" matches no branch, so no file is made.
        QTest::addColumn<QString>("how");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("dangling link") << "link";
        QTest::newRow("no read permission") << "unreadable";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("/dev/urandom") << "/dev/urandom";
    }
    // The pictures and the sound alike, promptly and with the file's name.
    void filesThatCannotBeOpened()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        // The picture loader and the sound are both given this one name, so a single obstacle
        // serves for both.
        const QString path = dir.filePath("sviti.bmp");
        if (how == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("sviti.bmp"));
        } else if (how == "link") {
            // The link's target is never created, so the name exists in the folder but leads
            // nowhere.
            QVERIFY(QFile::link(dir.filePath("gone.bmp"), path));
        } else if (how == "fifo") {
            // Opening a FIFO to read normally waits for a writer, and none comes here: a loader
            // that opens it plainly would hang.
            QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);
        } else if (how.startsWith("/dev/")) {
            QVERIFY(QFile::link(how, path));
        } else if (how == "unreadable") {
            // Permissions do not hold root back, so the file would open and the row would fail for
            // no fault of the loader.
            if (geteuid() == 0)
                QSKIP("root reads every file");
            // A copy of a real picture from the test set, with the read permission taken away only
            // afterwards, so that the permission is what stands in the way.
            QFile::copy(FilesDir() + "/bmp_24bit.bmp", path);
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        }
        // Must exist before the first load, since a load that blocks would never reach a later
        // line.
        const FifoUnblocker unblocker(path.toStdString());
        const long rssBefore = lumarek::ProcessMemoryKb("VmRSS");
        // The text carries the name as it was given, not the full path.
        QCOMPARE(LoadError("sviti.bmp"), QString("Cannot open file sviti.bmp"));
        AudioOut audio;
        QString soundError;
        try {
            audio.Open("sviti.bmp");
        } catch (const std::runtime_error& e) {
            soundError = e.what();
        }
        QCOMPARE(soundError, QString("Cannot open file sviti.bmp"));
        // Shows that both loads came back by themselves, without having to be released from the
        // FIFO.
        QVERIFY(!unblocker.Unblocked());
        // VmRSS is in kB, so the limit is 100 MB. The two devices never end, and a loader that
        // read until the end would go far past it.
        QVERIFY(lumarek::ProcessMemoryKb("VmRSS") - rssBefore < 100 * 1024);
    }

    // A sound of another kind is refused with the decoder's text, which says
    // why (a text that came empty would name the file instead).
    void refusedSoundSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("15 bytes of a voice file")
            << QByteArray("Creative Voice ")
            << QString("Could not find RIFF or WAVE identifiers (not a Waveform file)");
        // The length is given because the text holds zero bytes: without it the array would stop
        // after the fifth byte instead of taking all 12.
        QTest::newRow("RIFF of another kind")
            << QByteArray("RIFF\x04\0\0\0AVI ", 12) << QString("RIFF form type is not WAVE (not a Waveform file)");
    }
    void refusedSoundSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        QFile file(dir.filePath("start.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before the sound is opened, so the bytes are out of QFile's buffer and in the
        // file.
        file.close();
        AudioOut audio;
        QString error;
        try {
            audio.Open("start.wav");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // A refusal must also leave no sound open, not just throw.
        QVERIFY(!audio.SoundOpen());
        QCOMPARE(error, expected);
    }

    void sounds_data() { AddRows("wav"); }
    void sounds()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QDir::setCurrent(FilesDir());
        AudioOut audio;
        QString error;
        // Taken right before opening, so the growth logged below leaves out what the set-up used.
        const long rssBefore = lumarek::ProcessMemoryKb("VmRSS");
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = ProcessCpuSeconds();
        try {
            audio.Open(name.toStdString());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // Logged before the checks, so a failing row has its figures too.
        qInfo("%s: %s in %lld ms, RSS %+ld kB", qPrintable(name), error.isEmpty() ? "opened" : qPrintable(error),
              clock.elapsed(), lumarek::ProcessMemoryKb("VmRSS") - rssBefore);
        // The two must agree: a valid file is open with no error, a refused one is not open and
        // has said why. An open that fails silently is caught by the second check.
        QCOMPARE(audio.SoundOpen(), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (valid) {
            // CPU time rather than the clock's: other tests may load the machine.
            QVERIFY(ProcessCpuSeconds() - cpuBefore < 10.0 * lumarek::testing::TimeLimitScale);
            // Opening is not enough: a valid sound must also start when asked to play at the
            // present moment.
            SoundSessionProbe(audio).PlayStartSound({lumarek::SteadyNow(), lumarek::Nanos(0)});
            QVERIFY(SoundSessionProbe(audio).StartSoundPlaying());
        }
    }
};

// Needs no display: QImage works without a QGuiApplication, so a core application is enough.
QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_data_files.moc"
