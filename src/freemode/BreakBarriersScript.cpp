/*
 * Turns a contact with a "barrier" prop into a tipped, loose body; the final retagging makes later
 * contacts stop at the tag test.
 */
#include "freemode/BreakBarriersScript.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {


void BreakBarriersScript::onContact(const Collision& collision) {
    Object* barrier = collision.object();
    if (!barrier || !barrier->compareTag("barrier")) return;
    Rigidbody* rb = barrier->getComponent<Rigidbody>();
    // Must precede the push, because a kinematic body does not respond to forces.
    if (rb) rb->setKinematic(false);
    barrier->setLocalEulerAngles(vec3(kTipAngle, 0.f, 0.f));
    if (rb) rb->addForce(kPush * object().forward());
    barrier->setTag("Untagged");  // it breaks once
    Log::line("breeeeaaaaaak");
}

}  // namespace kerb
