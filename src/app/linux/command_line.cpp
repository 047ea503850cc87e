// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "command_line.h"

#include "lumarek_version.h"

#include "core/sound_delay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumarek {

namespace {

const char* const Description =
    "Start light for slot-car races. Press Start: every 500 ms tick blinks the LED\n"
    "and beeps, the five lamps light one after another, and after a random hold\n"
    "they all go dark at once with the start sound. The window's texts are Czech.\n"
    "\n"
    "It reads nesviti.bmp (dark lamp), sviti.bmp (lit lamp) and start.wav (start\n"
    "sound) from the folder it is started in, in any letter case; a file not there\n"
    "comes from the installed data folder (share/lumarek beside the program's bin).\n"
    "Any other argument is taken by Qt (e.g. -platform, -style).";

const char* const SoundDelayHelp =
    "Plays every sound MS milliseconds earlier (0 to %1), for an output that "
    "reports less delay than it has: Bluetooth, an amplifier, a radio link. "
    "Find it by ear: raise it until each beep comes with its lamp.";

} // namespace

Nanos SoundDelayOrEnd(int argc, char** argv)
{
    const SoundDelayArgument read = ReadSoundDelay(std::vector<std::string>(argv, argv + argc));
    if (read.error.empty())
        return read.delay;
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "lumarek", read.error.c_str());
    std::exit(BadCommandLine);
}

void AnswerHelpOrVersion(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform, -reverse): read as
    // unknown long options, never as -r -e -v ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromLatin1(Description));
    // Not addHelpOption(): its --help-all would list Qt's options, which this
    // program leaves to Qt unread.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(QCommandLineOption(QString::fromLatin1(SoundDelayOption).mid(2),
                                        QString::fromLatin1(SoundDelayHelp).arg(SoundDelayMostMs),
                                        QStringLiteral("MS")));
    parser.parse(arguments); // unknown options are Qt's business
    if (!parser.isSet(help) && !parser.isSet(version))
        return;
    // Both print and end the program; the usage line names it as called.
    int count = argc;
    QCoreApplication application(count, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMAREK_VERSION));
    if (parser.isSet(version))
        parser.showVersion();
    parser.showHelp(0);
}

} // namespace lumarek
