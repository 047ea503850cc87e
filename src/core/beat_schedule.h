// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_clock.h"

namespace lumarek {

// The window's Timer, whatever wakes it: a tick every TickInterval on a beat
// that starts with Start, never early; a late tick comes once and the beats
// it slept through are dropped; a tick that falls due while the last one's
// handler runs a loop of its own (a message box) is not delivered inside it
// but once, late, when that handler returns. The front end wakes it with
// Arrive at Due() or later and runs the handler between BeginDelivery and
// EndDelivery.
class BeatSchedule {
public:
    void Start(Nanos now);
    void Stop();
    bool Active() const { return active_; }

    enum class Arrival {
        Wait,    // not yet due, or stopped: wait for Due() again
        Deliver, // run the handler now; Due() is the next beat
        Held,    // due during a handler: comes when EndDelivery says so
    };
    Arrival Arrive(Nanos now);

    void BeginDelivery() { delivering_ = true; }
    // True when a held tick must be delivered at once.
    bool EndDelivery();

    Nanos Due() const { return due_; }
    Nanos BeatStart() const { return start_; }
    // Of the tick last delivered: the beat it belongs to, and when it came.
    Nanos TickDue() const { return delivered_; }
    Nanos TickCame() const { return came_; }

private:
    bool active_ = false;
    bool delivering_ = false;
    bool held_ = false;
    Nanos start_{};
    Nanos due_{};
    Nanos delivered_{};
    Nanos came_{};
};

} // namespace lumarek
