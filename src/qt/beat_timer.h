// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_schedule.h"

#include <QObject>

class QTimer;

// The window's Timer: a tick every 500 ms on a beat that starts with start().
// Qt's precise timers round each wait up to a whole millisecond, so their
// ticks come up to a millisecond late; this one wakes a little early on such a
// timer and sleeps the rest of the way on the steady clock.
class BeatTimer : public QObject {
    Q_OBJECT
public:
    explicit BeatTimer(QObject* parent = nullptr);

    void start(); // the first tick is one interval from now
    void stop();
    bool isActive() const { return schedule_.Active(); }

    // Where the system lets it, the thread that counts the beat wakes ahead
    // of busy programs: on a loaded machine a tick may otherwise wait for
    // their time slice, by milliseconds. Call it from that thread before it
    // starts others, which take its priority over.
    static void RaiseThreadPriority();

    const lumarek::BeatSchedule& Schedule() const { return schedule_; }
    lumarek::Nanos BeatStart() const { return schedule_.BeatStart(); }
    // While a tick is delivered: when it was due, and when it came.
    lumarek::Nanos TickDue() const { return schedule_.TickDue(); }
    lumarek::Nanos TickCame() const { return schedule_.TickCame(); }

signals:
    void timeout();

private:
    void Arm();
    void WakeUp();

    QTimer* wake_;
    lumarek::BeatSchedule schedule_;
};
