#pragma once

#include <QString>

#include <vector>

// Onsets of the sounds in a recording of the output (16-bit stereo raw), in
// seconds from its start: the first sample above a threshold after 50 ms of
// quiet.
std::vector<double> RecordedOnsets(const QString& rawFile, int sampleRate);
