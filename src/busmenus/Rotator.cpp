/*
 * Advances its own clock by the frame time, samples the curve there and adds the result to the
 * current yaw, zeroing pitch and roll.
 */
#include "busmenus/Rotator.h"

#include "platform/core/Time.h"

namespace kerb {

void Rotator::describe(TypeBuilder<Rotator>& t) {
    t.field("curve", &Rotator::curve).field("speed", &Rotator::speed).field("time", &Rotator::time);
}

void Rotator::onFrame() {
    time += Time::delta();
    const float c = curve.evaluate(time);
    const float yaw = object().eulerAngles().y;
    object().setEulerAngles(vec3(0.f, yaw + c * speed, 0.f));
}

}  // namespace kerb
