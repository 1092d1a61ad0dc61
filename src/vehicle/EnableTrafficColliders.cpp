/*
 * Switches a list of box colliders on after a delay, in one pass. onBegin asks for the call by its
 * registered name, so that string has to match the one given in describe.
 */
#include "vehicle/EnableTrafficColliders.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

void EnableTrafficColliders::describe(TypeBuilder<EnableTrafficColliders>& t) {
    t.field("trafficCars", &EnableTrafficColliders::trafficCars)
        .method("EnableBoxCollidersOfTrafficCars", &EnableTrafficColliders::EnableBoxCollidersOfTrafficCars);
}

void EnableTrafficColliders::onBegin() { invoke("EnableBoxCollidersOfTrafficCars", kDelaySeconds); }

void EnableTrafficColliders::EnableBoxCollidersOfTrafficCars() {
    // Missing entries are only counted: five entries with two gone enable three colliders and log
    // one line.
    int missing = 0;
    for (const Ref<BoxCollider>& r : trafficCars) {
        if (BoxCollider* c = r.get()) c->setEnabled(true);
        else ++missing;
    }
    if (missing > 0)
        Log::line("EnableTrafficColliders on " + object().path() + ": " + std::to_string(missing) +
                  " traffic colliders are missing");
}

}  // namespace kerb
