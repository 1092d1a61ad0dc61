/*
 * Makes an entering football's body dynamic, looking for a Rigidbody on the object and then
 * through its children; other tags are ignored.
 */
#include "freemode/items.h"

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {


void items::onZoneEnter(Collider& other) {
    Object& ball = other.object();
    if (!ball.compareTag("football")) return;
    if (Rigidbody* rb = ball.getComponent<Rigidbody>()) rb->setKinematic(false);
    if (Rigidbody* rb = ball.getComponentInChildren<Rigidbody>()) rb->setKinematic(false);
}

}  // namespace kerb
