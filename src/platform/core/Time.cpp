/*
 * Sums frame deltas into the clocks; at time scale 0.5, a 0.02 s frame adds 0.01 scaled seconds.
 */
#include "platform/core/Time.h"

namespace kerb {

void Time::reset() {
    delta_ = unscaledDelta_ = 0.f;
    fixedDelta_ = 0.02f;
    timeScale_ = 1.f;
    time_ = realtime_ = 0.0;
    frames_ = 0;
}

void Time::advance(float unscaledDt) {
    unscaledDelta_ = unscaledDt;
    delta_ = unscaledDt * timeScale_;
    time_ += delta_;
    realtime_ += unscaledDt;
    ++frames_;
}

}  // namespace kerb
