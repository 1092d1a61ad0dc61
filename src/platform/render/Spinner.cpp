/*
 * Turns the object by rate times frame time, so speed does not depend on frame rate: 45 over 0.02
 * s gives 0.9 degrees.
 */
#include "platform/render/Spinner.h"

#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace kerb {

void Spinner::onFrame() { object().rotateLocal(degreesPerSecond * Time::delta()); }

void Spinner::describe(TypeBuilder<Spinner>& t) {
    t.field("degreesPerSecond", &Spinner::degreesPerSecond).method("SetSpeed", &Spinner::SetSpeed);
}

}  // namespace kerb
