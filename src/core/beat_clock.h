#pragma once

#include <chrono>
#include <cstdint>

namespace lumarek {

using Nanos = std::int64_t; // steady-clock time

inline Nanos SteadyNow()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr Nanos TickInterval = 500'000'000;

// Where on the beat a tick belongs. The timer starts a fresh beat whenever it
// is enabled; a tick that arrives a little late still belongs to its place on
// the beat, so that sounds can be placed exactly k * 500 ms after its start.
class BeatClock {
public:
    void Start(Nanos now) { start_ = now; }
    Nanos BeatStart() const { return start_; }
    // The offset from the beat's start of the tick that arrived at `now`.
    Nanos TickOffset(Nanos now) const
    {
        const Nanos elapsed = now - start_;
        const Nanos ticks = (elapsed + TickInterval / 2) / TickInterval;
        return (ticks < 1 ? 1 : ticks) * TickInterval;
    }

private:
    Nanos start_ = 0;
};

} // namespace lumarek
