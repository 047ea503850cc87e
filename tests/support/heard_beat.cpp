// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_beat.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

// One pass over the recording's first channel opens an onset at a loud frame that follows enough
// quiet and stretches it with each later loud one; a file that cannot be opened gives an empty
// list.
std::vector<Onset> RecordedOnsets(const QString& rawFile, double framesPerSecond)
{
    const auto quiet = qsizetype(framesPerSecond / 20);
    QFile file(rawFile);
    std::vector<Onset> onsets;
    if (!file.open(QIODevice::ReadOnly))
        return onsets;
    const QByteArray raw = file.readAll();
    const auto* samples = reinterpret_cast<const std::int16_t*>(raw.constData());
    const qsizetype frames = raw.size() / 4;
    const int threshold = 1000;
    // Starts far enough back that a loud frame 0 opens an onset, so back() below has an element:
    // at 48000, 0 - (-4800) > 2400.
    qsizetype lastLoud = -2 * quiet;
    for (qsizetype i = 0; i < frames; ++i) {
        if (std::abs(int(samples[2 * i])) > threshold) {
            if (i - lastLoud > quiet)
                onsets.push_back({double(i) / framesPerSecond, 0});
            lastLoud = i;
            onsets.back().length = double(i) / framesPerSecond - onsets.back().at;
        }
    }
    return onsets;
}
