/*
 * Turns trigger contacts into progress: both end points pass their own static counter to one
 * helper, while a waypoint advances a stored number instead.
 */
#include "busdrive/PassengerEndPosition.h"

#include "busdrive/ParkingPositionScript.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "state/Keys.h"

namespace kerb {


namespace {
void arrive(Collider& other, int& count) {
    // The tag test comes first, so a collider that is not a passenger is neither counted nor
    // switched off.
    if (!other.object().compareTag("passengers")) return;
    ++count;
    other.object().setActive(false);
}
}  // namespace

void PassengerEndPosition::onZoneEnter(Collider& other) { arrive(other, ParkingPositionScript::PassengerCount); }

void PassengerEndPositionFinalPosition::onZoneEnter(Collider& other) {
    arrive(other, FinalPositionScript::PassengerCount);
}

void NextPosition::onZoneEnter(Collider&) {
    Log::line("Trigger Entered");
    object().setActive(false);
    keys::NextTarget.write(keys::NextTarget.read() + 1);
}

}  // namespace kerb
