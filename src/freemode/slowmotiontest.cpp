/*
 * Starts the scene at time scale 1, then lowers any exact 1 found on a frame.
 */
#include "freemode/slowmotiontest.h"

#include "platform/core/Time.h"

namespace kerb {


void slowmotiontest::onBegin() { Time::setTimeScale(1.f); }

void slowmotiontest::onFrame() {
    if (Time::timeScale() == 1.f) Time::setTimeScale(kSlowScale);
}

}  // namespace kerb
