// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_server.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace bench {

// What the sound server holds of our stream before it is heard: its queue
// and the sink's, as `pactl` reports them five times a second while this
// lives. The sampling runs in a process of its own, so that neither its
// forks nor its parsing count as our CPU.
class ServerLatency {
public:
    ServerLatency(QByteArray application, const QString& logFile);
    // The samples so far, in milliseconds.
    std::vector<double> Milliseconds() const;

private:
    QByteArray application_;
    QString log_;
    ChildProcess sampler_;
};

} // namespace bench
