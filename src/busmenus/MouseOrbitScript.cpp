/*
 * Orbits a camera about a target from a wanted yaw and pitch. Callbacks on the drag area do no
 * more than switch isDrag; while it is set, onFrame adds the mouse movement to the angles. Every
 * frame then derives the wanted rotation and position from those angles and moves the camera part
 * of the way there, so the glide carries on after the drag ends.
 */
#include "busmenus/MouseOrbitScript.h"

#include <algorithm>

#include "busmenus/BusMenuKit.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/EventTrigger.h"

namespace kerb {

void MouseOrbitScript::describe(TypeBuilder<MouseOrbitScript>& t) {
    using M = MouseOrbitScript;
    t.field("target", &M::target)
        .field("distance", &M::distance)
        .field("lerpSpeed", &M::lerpSpeed)
        .field("xSpeed", &M::xSpeed)
        .field("ySpeed", &M::ySpeed)
        .field("yMinLimit", &M::yMinLimit)
        .field("yMaxLimit", &M::yMaxLimit)
        .field("isDrag", &M::isDrag)
        .field("x", &M::x)
        .field("y", &M::y);
}

// One turn is added or removed at most, before the clamp. With limits -20 and 80, 370 becomes 10,
// while 350 is not wrapped and ends at 80.
float MouseOrbitScript::clampAngle(float a, float lo, float hi) {
    if (a < -360.f) a += 360.f;
    if (a > 360.f) a -= 360.f;
    return std::clamp(a, lo, hi);
}

void MouseOrbitScript::onBegin() {
    const vec3 e = object().eulerAngles();
    // Starting from the camera's own angles keeps its orientation from the scene, apart from the
    // pitch limits; yaw is the turn about y and pitch the turn about x.
    x = e.y;
    y = e.x;
    if (EventTrigger* area = World::get().findComponent<EventTrigger>()) {
        const Handle self = handle();
        // Entries outlive this camera when the drag area does: they find it again by handle.
        area->add(EventTriggerType::Drag, [self](const PointerEventData&) {
            if (auto* me = static_cast<MouseOrbitScript*>(componentFromHandle(self))) {
                me->isDrag = true;
                logLine("Drag");
            }
        });
        area->add(EventTriggerType::EndDrag, [self](const PointerEventData&) {
            if (auto* me = static_cast<MouseOrbitScript*>(componentFromHandle(self))) me->isDrag = false;
        });
    }
    Time::setTimeScale(1.f);
}

void MouseOrbitScript::onFrame() {
    if (isDrag) {
        // At the default gains, one unit of mouse axis turns the yaw by 250 x 0.02 = 5 degrees and
        // the pitch by 2.4.
        x += Input::axis("Mouse X") * xSpeed * 0.02f;
        y -= Input::axis("Mouse Y") * ySpeed * 0.02f;
    }
    // Pitch alone is limited; yaw may grow past 360, as full turns give the same rotation.
    y = clampAngle(y, yMinLimit, yMaxLimit);
    rotation = quatFromEulerDeg(vec3(y, x, 0.f));
    const Object* t = target.get();
    // The offset points backwards along the wanted view, so the camera looks at the target from
    // `distance` away. With no target it orbits the world origin.
    position = rotation * vec3(0.f, 0.f, -distance) + (t ? t->position() : vec3(0.f));
    // At rate 15 and a frame of 1/60 s the camera covers a quarter of the remaining way. The clamp
    // stops a frame longer than 1/15 s from overshooting.
    const float f = std::clamp(lerpSpeed * Time::delta(), 0.f, 1.f);
    Object& cam = object();
    cam.setRotation(busmenu::nlerp(cam.rotation(), rotation, f));
    cam.setPosition(glm::mix(cam.position(), position, f));
}

}  // namespace kerb
