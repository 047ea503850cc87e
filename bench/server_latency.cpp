// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "server_latency.h"

#include <QFile>

#include <cstdio>

namespace bench {

// The sampler starts with this object and writes to the very file that Milliseconds reads back.
// Its loop runs on the exit status of pactl, so the sampling ends by itself once a listing fails.
ServerLatency::ServerLatency(QByteArray application, const QString& logFile)
    : application_(std::move(application)), log_(logFile),
      sampler_({"sh", "-c", "while pactl list sink-inputs; do sleep 0.2; done"}, logFile.toStdString())
{
}

std::vector<double> ServerLatency::Milliseconds() const
{
    std::vector<double> ms;
    QFile log(log_);
    if (!log.open(QIODevice::ReadOnly))
        return ms;
    // Each sink input lists its latencies before its properties.
    double buffer = 0, sink = 0;
    const QByteArray ours = "application.name = \"" + application_ + '"';
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QByteArray text = line.trimmed();
        long long usec = 0;
        // Both latencies are held until our name turns up below them: 40000 usec of buffer and
        // 25500 usec of sink make one sample of 65.5 ms. Other applications' streams overwrite the
        // two values but add no sample.
        if (std::sscanf(text.constData(), "Buffer Latency: %lld usec", &usec) == 1)
            buffer = double(usec) / 1000;
        else if (std::sscanf(text.constData(), "Sink Latency: %lld usec", &usec) == 1)
            sink = double(usec) / 1000;
        else if (text == ours)
            ms.push_back(buffer + sink);
    }
    return ms;
}

} // namespace bench
