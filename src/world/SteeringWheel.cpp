#include "world/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb {

void SteeringWheel::describe(TypeBuilder<SteeringWheel>& t) {
    t.field("UI_Element", &SteeringWheel::UI_Element)
        .field("rectT", &SteeringWheel::rectT)
        .field("centerPoint", &SteeringWheel::centerPoint)
        .field("maximumSteeringAngle", &SteeringWheel::maximumSteeringAngle)
        .field("wheelReleasedSpeed", &SteeringWheel::wheelReleasedSpeed)
        .field("wheelAngle", &SteeringWheel::wheelAngle)
        .field("wheelPrevAngle", &SteeringWheel::wheelPrevAngle)
        .field("wheelBeingHeld", &SteeringWheel::wheelBeingHeld)
        .field("InputController", &SteeringWheel::InputController)
        .method("GetClampedValue", &SteeringWheel::GetClampedValue)
        .method("GetAngle", &SteeringWheel::GetAngle);
}

float SteeringWheel::fingerAngle(vec2 p, vec2 centre) {
    const vec2 d = p - centre;
    const float len = glm::length(d);
    if (len < 1e-6f) return 0.f;  // on the centre: no direction, treat as straight up
    const float c = std::clamp(d.y / len, -1.f, 1.f);
    return glm::degrees(std::acos(c));
}

void SteeringWheel::onBegin() {
    Graphic* picture = UI_Element.get();
    if (!picture) return;
    Object& o = picture->object();
    rectT = o.getComponent<RectTransform>();
    EventTrigger* trigger = o.getComponent<EventTrigger>();
    if (!trigger) trigger = o.addComponent<EventTrigger>();
    Ref<SteeringWheel> self(this);
    auto forward = [self](void (SteeringWheel::*handler)(const PointerEventData&)) {
        // Every vehicle carries a wheel for the one picture; only the live one listens.
        return [self, handler](const PointerEventData& e) {
            if (SteeringWheel* w = self.get(); w && w->isActiveAndEnabled()) (w->*handler)(e);
        };
    };
    trigger->add(EventTriggerType::PointerDown, forward(&SteeringWheel::PressEvent));
    trigger->add(EventTriggerType::Drag, forward(&SteeringWheel::DragEvent));
    trigger->add(EventTriggerType::PointerUp, forward(&SteeringWheel::ReleaseEvent));
    if (RectTransform* r = rectT.get()) {
        const auto c = r->worldCorners();  // bottom-left, top-left, top-right, bottom-right
        centerPoint = vec2(c[0].x + (c[2].x - c[0].x) * 0.5f, c[2].y - (c[2].y - c[0].y) * 0.5f);
    }
}

void SteeringWheel::PressEvent(const PointerEventData& e) { pressAt(e.position); }
void SteeringWheel::DragEvent(const PointerEventData& e) { dragTo(e.position); }
void SteeringWheel::ReleaseEvent(const PointerEventData& e) { releaseAt(e.position); }

void SteeringWheel::pressAt(vec2 p) {
    wheelBeingHeld = true;
    wheelPrevAngle = fingerAngle(p, centerPoint);
}

void SteeringWheel::dragTo(vec2 p) {
    const float a = fingerAngle(p, centerPoint);
    // The finger angle is unsigned; the side of the centre tells which way it turns, so a
    // clockwise movement raises the angle on either side.
    if (glm::length(p - centerPoint) > kDeadZonePixels) {
        if (p.x > centerPoint.x) wheelAngle += a - wheelPrevAngle;
        else wheelAngle -= a - wheelPrevAngle;
    }
    wheelAngle = std::clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
    wheelPrevAngle = a;
}

void SteeringWheel::releaseAt(vec2 p) {
    dragTo(p);
    wheelBeingHeld = false;
}

float SteeringWheel::GetClampedValue() { return wheelAngle / maximumSteeringAngle; }

void SteeringWheel::onFrame() {
    Object* receiver = InputController.get();
    // Several wheels may share one picture (one per bus); only the live vehicle's turns it.
    if (receiver && !receiver->activeInHierarchy()) return;
    const VehicleStandardInput* in = receiver ? receiver->getComponent<VehicleStandardInput>() : nullptr;
    Graphic* picture = UI_Element.get();
    if (!wheelBeingHeld && in && in->keysSteering()) {
        // The keys steer: the picture shows what they do and nothing is sent back. An echo would
        // become the steering once the keys recentre and hold the car in the turn.
        wheelAngle = std::clamp(in->lastReading().steer, -1.f, 1.f) * maximumSteeringAngle;
        followedKeys_ = true;
        if (picture) picture->object().setLocalEulerAngles(vec3(0.f, 0.f, -wheelAngle));
        writesAfterSend_ = in->steerWrites();
        return;
    }
    if (followedKeys_ && !wheelBeingHeld) wheelAngle = 0.f;  // the keys have recentred
    followedKeys_ = false;
    if (!wheelBeingHeld && in && in->steerWrites() != writesAfterSend_) {
        // Something else sets the input itself (the autopilot): the picture shows it.
        wheelAngle = std::clamp(in->MySteerInput, -1.f, 1.f) * maximumSteeringAngle;
    } else if (!wheelBeingHeld && wheelAngle != 0.f) {
        const float d = wheelReleasedSpeed * Time::delta();
        if (d > std::abs(wheelAngle)) wheelAngle = 0.f;
        else wheelAngle += wheelAngle > 0.f ? -d : d;
    }
    if (picture) picture->object().setLocalEulerAngles(vec3(0.f, 0.f, -wheelAngle));
    if (receiver) receiver->sendMessage("SetSteerInput", Variant::number(GetClampedValue()));
    if (in) writesAfterSend_ = in->steerWrites();
}

}  // namespace kerb
