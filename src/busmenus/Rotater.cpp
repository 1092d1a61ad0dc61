#include "busmenus/Rotater.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

void Rotater::describe(TypeBuilder<Rotater>& t) { t.field("rotationSpeed", &Rotater::rotationSpeed); }

void Rotater::onBegin() { rigid = object().getComponent<Rigidbody>(); }

void Rotater::onFrame() {
    const float a = Input::axis("Mouse X");
    if (Rigidbody* rb = rigid.get()) rb->setAngularVelocity(vec3(0.f, -a * rotationSpeed * Time::delta(), 0.f));
    // Only frames with movement: a line every frame would bury the log while the showroom is open.
    if (a != 0.f) logLine(fmt::format("{}", a));
}

}  // namespace kerb
