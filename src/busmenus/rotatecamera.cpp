/*
 * Stores the pivot and aims at it once, then turns both the offset and the rotation by the same
 * step each frame, which keeps distance and facing.
 */
#include "busmenus/rotatecamera.h"

#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace kerb {

void rotatecamera::describe(TypeBuilder<rotatecamera>& t) {
    t.field("target", &rotatecamera::target).field("speedMod", &rotatecamera::speedMod);
}

void rotatecamera::onBegin() {
    if (const Object* t = target.get()) point = t->position();
    object().lookAt(point);
}

void rotatecamera::onFrame() {
    // The default speedMod of 2 gives 40 degrees a second, a full circle in 9 seconds.
    const quat turn = glm::angleAxis(glm::radians(Time::delta() * 20.f * speedMod), kUp);
    Object& cam = object();
    cam.setPosition(point + turn * (cam.position() - point));
    cam.setRotation(turn * cam.rotation());
}

}  // namespace kerb
