// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/audio_out.h"
#include "sound/start_sound_file.h"
#include "support/file_bytes.h"
#include "support/sound_session_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace lumarek;

namespace {

// LUMAREK_DATA must name the folder that holds start.wav; with the variable unset the path would
// be looked up from the root folder.
QString DataFile(const char* name) { return qEnvironmentVariable("LUMAREK_DATA") + "/" + name; }

// The tick that comes now.
BeepTime ThisTick() { return {SteadyNow(), Nanos(0)}; }

// The file is closed, and so flushed, when f goes out of scope, so a caller may open the path as
// soon as this returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the recording output wrote: 16-bit stereo at 44.1 kHz, as 10 ms loudness steps.
std::vector<double> Loudness(const QString& rawFile)
{
    QFile f(rawFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.readAll();
    const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
    // A frame is two 16-bit samples, so 4 bytes; sample 2 * k below is the left one of frame k.
    const std::size_t frames = std::size_t(raw.size()) / 4;
    std::vector<double> steps;
    const std::size_t step = 441;
    for (std::size_t i = 0; i + step <= frames; i += step) {
        double peak = 0;
        for (std::size_t k = i; k < i + step; ++k)
            peak = std::max(peak, std::abs(s[2 * k] / 32768.0));
        steps.push_back(peak);
    }
    return steps;
}

// Steps at which the sound starts after at least 50 ms of silence.
std::vector<int> Onsets(const std::vector<double>& loudness)
{
    std::vector<int> onsets;
    // Starting as if 50 ms of silence had passed makes a sound in the very first step count as an
    // onset.
    int quiet = 5;
    for (int i = 0; i < int(loudness.size()); ++i) {
        if (loudness[std::size_t(i)] > 0.05) {
            // Shorter dips inside a sound do not split it: after loud steps 0 to 2, three quiet
            // ones and a loud step 6, quiet is only 3 and the one onset stays 0.
            if (quiet >= 5)
                onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

} // namespace

// The tests share one folder and one recording path. A test that reads the recording first lets
// its AudioOut go out of scope, so that nothing is still being written.
class TestAudioOut : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString OutFile() const { return dir.filePath("out.raw"); }

private slots:
    // Qt Test runs this before each test and each data row, so a row that changes or unsets the
    // variable does not affect the next one. It has to be set before an AudioOut opens its output.
    void init() { qputenv(AudioOut::OutputChoice, "file:" + OutFile().toLocal8Bit()); }

    void startSoundPlaysOnceAndIsNotRestartedWhilePlaying()
    {
        {
            AudioOut audio;
            audio.Open(DataFile("start.wav").toStdString());
            QVERIFY(audio.SoundOpen());
            audio.SetStreamWanted(true);
            SoundSessionProbe(audio).PlayStartSound(ThisTick());
            QVERIFY(SoundSessionProbe(audio).StartSoundPlaying());
            QTest::qWait(300);
            SoundSessionProbe(audio).PlayStartSound(ThisTick()); // still playing: plays on
            QTRY_VERIFY_WITH_TIMEOUT(!SoundSessionProbe(audio).StartSoundPlaying(), 3000);
            // This gap is what lets Onsets tell the second play from the first: it needs at least
            // 50 ms of silence between them.
            QTest::qWait(200);
            SoundSessionProbe(audio).PlayStartSound(ThisTick()); // ended: from its beginning
            // Longer than the sound, so the second play is recorded to its end before the output
            // goes away.
            QTest::qWait(1500);
        }
        const auto loudness = Loudness(OutFile());
        const auto onsets = Onsets(loudness);
        // Has to come before the indexing below, which relies on there being two onsets.
        QCOMPARE(onsets.size(), std::size_t(2));
        // The sound lasts 1.2 s; a restart at 300 ms would have stretched it.
        int loudSteps = 0;
        // Counts the first play alone, up to the second onset. 1.2 s is about 120 steps; a restart
        // after 300 ms would give about 30 + 120 = 150, above the limit of 125.
        for (std::size_t i = std::size_t(onsets[0]); i < std::size_t(onsets[1]); ++i)
            loudSteps += loudness[i] > 0.05;
        QVERIFY2(loudSteps >= 95 && loudSteps <= 125, qPrintable(QString::number(loudSteps)));
        // At the file's own level.
        const auto file = ReadStartSound(DataFile("start.wav").toStdString(), AudioOut::SampleRate, AudioOut::Channels);
        // Widened to int before abs, so that a sample of -32768 counts as 32768. Both peaks are
        // divided by 32768, which makes them comparable.
        int filePeak = 0;
        for (const std::int16_t sample : file->samples)
            filePeak = std::max(filePeak, std::abs(int(sample)));
        QCOMPARE(*std::max_element(loudness.begin(), loudness.end()), filePeak / 32768.0);
    }

    void startSoundAndEveryBeepOfATickDoNotClip()
    {
        {
            AudioOut audio;
            audio.Open(DataFile("start.wav").toStdString());
            audio.SetStreamWanted(true);
            // One value for all seven sounds, so that they fall on the same moment and add up in
            // the mix.
            const BeepTime now{SteadyNow() - TickInterval, TickInterval};
            SoundSessionProbe(audio).SimpleBeep(now);
            for (int i = 0; i < 5; ++i)
                SoundSessionProbe(audio).DefaultBeep(now);
            SoundSessionProbe(audio).PlayStartSound(now);
            QTest::qWait(600);
        }
        const auto loudness = Loudness(OutFile());
        QVERIFY(!loudness.empty());
        const double peak = *std::max_element(loudness.begin(), loudness.end());
        // A clipped sample would read 32767 / 32768, about 0.99997, and fail the upper limit. The
        // lower limit shows that the sounds were really recorded.
        QVERIFY2(peak < 0.999 && peak > 0.3, qPrintable(QString::number(peak)));
    }

    void soundThatCannotBeOpenedSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty name: no file at all
        // %1 stands for the file's path; an empty text accepts any message, as long as there is
        // one.
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QByteArray() << "Cannot open file %1";
        // Empty but not null: the test asks isNull, so this row does write a file, of zero bytes.
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("text") << QByteArray("this is not a sound\n") << "";
        using namespace lumarek::testing;
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        };
        // A third argument to Chunk, used below, is the size the header declares, whatever the
        // chunk really holds.
        const Bytes format = Chunk("fmt ", WaveFormat(1, 1, 44100, 16, 2)),
                    slowFormat = Chunk("fmt ", WaveFormat(1, 1, 8, 16, 2));
        QTest::newRow("no samples") << bytes(PcmWave(44100, {})) << "The sound %1 holds no samples";
        // Headers that would have the sound library allocate gigabytes; the
        // samples are taken as far as the file holds them, here not one.
        QTest::newRow("declares 4 GB of samples")
            << bytes(Riff({format, Chunk("data", {}, 0xffff0960u)})) << "The sound %1 holds no samples";
        QTest::newRow("declares 2 GB of samples, no RIFF header")
            << bytes(Cat({Text("WAVE"), format, Chunk("data", {}, 0x80000000u)})) << "The sound %1 holds no samples";
        QTest::newRow("8 samples a second")
            << bytes(Riff({slowFormat, Chunk("data", Bytes(3000, 0x10))})) << "Unsupported WAVE sample rate: 8 Hz";
        // The library plays by the first of two formats.
        const QByteArray twoFormats = bytes(Riff({slowFormat, format, Chunk("data", Bytes(3000, 0x10))}));
        QTest::newRow("8 samples a second, then 44100") << twoFormats << "Unsupported WAVE sample rate: 8 Hz";
    }
    void soundThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        // The row's name becomes the file's name, so each row has its own file and a row's name
        // must not contain a slash.
        const QString name = dir.filePath(QTest::currentDataTag() + QString(".wav"));
        if (!content.isNull())
            WriteFile(name, content);
        AudioOut audio;
        QString message;
        try {
            audio.Open(name.toStdString());
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        QVERIFY(!message.isEmpty());
        // Texts without %1 pass through arg unchanged; Qt only logs a warning about the missing
        // place.
        if (!text.isEmpty())
            QCOMPARE(message, text.arg(name));
        QVERIFY(!audio.SoundOpen());
        SoundSessionProbe(audio).PlayStartSound(ThisTick());              // silently nothing
        SoundSessionProbe(audio).SimpleBeep({SteadyNow(), TickInterval}); // the device itself is open
    }

    // An output the program cannot open says why, in words, and never the
    // name of the sound library behind it.
    void outputThatCannotBeOpenedSaysWhy_data()
    {
        // An empty value means that the variable is unset, so the program chooses the output
        // itself.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("an unknown name") << QByteArray(
            "jack") << "Unknown sound output \"jack\" in LUMAREK_SOUND_OUTPUT (pulse, alsa, null or file:PATH)";
        QTest::newRow("a file that cannot be written")
            << QByteArray("file:/nonexistent/out.raw")
            << "Cannot write the sound to /nonexistent/out.raw: No such file or directory";
        // No server, and no card on this machine (ALSA's own texts would say "ALSA").
        QTest::newRow("no server") << QByteArray() << "";
        QTest::newRow("no server, pulse named")
            << QByteArray("pulse") << "The sound server cannot be reached: Connection refused";
    }
    void outputThatCannotBeOpenedSaysWhy()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        // An empty folder hides a sound server that runs for the user; PULSE_SERVER is unset
        // because it could name one directly.
        const QTemporaryDir runtime; // where no server runs
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qunsetenv("PULSE_SERVER");
        if (output.isEmpty())
            qunsetenv(AudioOut::OutputChoice);
        else
            qputenv(AudioOut::OutputChoice, output);
        QString message;
        {
            AudioOut audio;
            try {
                audio.Open(DataFile("start.wav").toStdString());
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
            // Open throws for a bad file and for a bad output alike; SoundOpen tells the two
            // apart, being true here and false after a bad file.
            QVERIFY(audio.SoundOpen()); // the file itself was fine
        }
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        // Only the row without a named output may succeed. In the others an empty message fails
        // the comparison below.
        if (output.isEmpty() && message.isEmpty())
            QSKIP("this machine has a sound card");
        // The row with the unknown name is left out because its expected text lists "alsa" as a
        // choice, which this search, blind to case, would find.
        if (output.isEmpty() || output == "pulse")
            QVERIFY2(!message.contains("ALSA", Qt::CaseInsensitive), qPrintable(message));
        // Only the beginning is compared, as the reason after it depends on the machine.
        if (text.isEmpty())
            QVERIFY2(message.startsWith("No sound server answers. The sound card cannot be opened: "),
                     qPrintable(message));
        else
            QCOMPARE(message, text);
    }
};

// Needs no display, yet still makes the QCoreApplication whose events QTest::qWait processes.
QTEST_GUILESS_MAIN(TestAudioOut)
#include "tst_audio_out.moc"
