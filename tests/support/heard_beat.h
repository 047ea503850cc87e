// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

#ifdef QT_CORE_LIB
#include <QFile>
#include <QString>
#endif

struct Onset {
    double at;     // seconds from the start of the recording
    double length; // seconds until the next 50 ms of quiet
};

// The sounds in a recording of the output (16-bit stereo raw): each starts at
// the first sample above a threshold after 50 ms of quiet. Times are read
// against a clock of which a second holds `framesPerSecond` of the recording.
// Plain C++, for the Windows tests as well.
std::vector<Onset> RecordedOnsets(const std::string& rawFile, double framesPerSecond);

#ifdef QT_CORE_LIB
inline std::vector<Onset> RecordedOnsets(const QString& rawFile, double framesPerSecond)
{
    return RecordedOnsets(QFile::encodeName(rawFile).toStdString(), framesPerSecond);
}
#endif
