/*
 * Writes one log line per contact and ignores the collision's details.
 */
#include "vehicle/CollisionDetection.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"

namespace kerb::vehicle {

void CollisionDetection::onContact(const Collision&) { Log::line("Colliding"); }

}  // namespace kerb::vehicle

