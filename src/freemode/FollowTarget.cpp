#include "freemode/FollowTarget.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace kerb {


void FollowTarget::describe(TypeBuilder<FollowTarget>& t) {
    t.field("target", &FollowTarget::target).field("visual", &FollowTarget::visual).field("tilt", &FollowTarget::tilt);
}

void FollowTarget::search() {
    target = world().findWithTag("EndPoint");
    nextSearch_ = Time::realtime() + kSearchPeriod;
    if (Object* v = visual.get()) v->setActive(target.get() != nullptr);
}

void FollowTarget::onBegin() { search(); }

void FollowTarget::onLateFrame() {
    Object* t = target.get();
    if (!t || !t->activeInHierarchy()) {
        if (Time::realtime() < nextSearch_) return;
        search();
        t = target.get();
        if (!t) return;
    }
    // A target handed over from outside (the free-roam route) shows the arrow as well.
    if (Object* v = visual.get(); v && !v->activeSelf()) v->setActive(true);
    Object& self = object();
    const Object* viewer = self.parent();
    if (tilt > 0.f && viewer) self.setRotation(tiltedToward(t->position() - self.position(), viewer->position() - self.position(), tilt));
    else self.lookAt(t->position(), kUp);
}

quat FollowTarget::tiltedToward(vec3 toTarget, vec3 toViewer, float tiltDeg) {
    vec3 d(toTarget.x, 0.f, toTarget.z), e(toViewer.x, 0.f, toViewer.z);
    if (glm::length(d) < 1e-4f) d = kForward;
    d = glm::normalize(d);
    e = glm::length(e) < 1e-4f ? vec3(0.f) : glm::normalize(e);
    // Out-of-range tilts are bounded: at 90 degrees the face would stand on edge to the heading.
    const float t = glm::radians(std::clamp(std::isfinite(tiltDeg) ? tiltDeg : 0.f, 0.f, 80.f));
    const vec3 face = std::cos(t) * kUp + std::sin(t) * e;
    // Forward keeps the flat heading and rises or dips to lie in the leaning face.
    const vec3 forward = glm::normalize(d - std::tan(t) * glm::dot(d, e) * kUp);
    return glm::quatLookAtLH(forward, face);
}

}  // namespace kerb
