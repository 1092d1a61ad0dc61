/*
 * Enters the bus levels' component types in the registry, each under its own class name, then
 * hands the autopilot the goals it follows in these levels.
 */
#include "busdrive/Module.h"

#include "busdrive/CarPointerScript.h"
#include "busdrive/FamilySwitch.h"
#include "busdrive/GameCompleteScript.h"
#include "busdrive/GameplayScript.h"
#include "busdrive/Hotelfinallparking.h"
#include "busdrive/ObjectiveDialogScript.h"
#include "busdrive/ParkingAutopilot.h"
#include "busdrive/ParkingPositionScript.h"
#include "busdrive/PassengerEndPosition.h"
#include "busdrive/PauseMenuScript.h"
#include "busdrive/StuntSlowMotion.h"
#include "busdrive/newpause.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::game::busdrive {

void registerTypes(TypeRegistry& types) {
    types.add<CarPointerScript>("CarPointerScript");
    types.add<FamilySwitch>("FamilySwitch");
    // This type and `ParkingPositionScript` share the base `PassengerBay`, which is abstract and
    // so has no entry; each describes the inherited fields itself through `describeBay`.
    types.add<FinalPositionScript>("FinalPositionScript");
    types.add<GameCompleteScript>("GameCompleteScript");
    types.add<GameFailScript>("GameFailScript");
    types.add<GameplayScript>("GameplayScript");
    types.add<Hotelfinallparking>("Hotelfinallparking");
    types.add<NextPosition>("NextPosition");
    types.add<ObjectiveDialogScript>("ObjectiveDialogScript");
    types.add<ParkingPositionScript>("ParkingPositionScript");
    types.add<PassengerEndPosition>("PassengerEndPosition");
    types.add<PassengerEndPositionFinalPosition>("PassengerEndPositionFinalPosition");
    types.add<PauseMenuScript>("PauseMenuScript");
    types.add<StuntSlowMotion>("StuntSlowMotion");
    types.add<newpause>("newpause");
    // The goals object is a function-local static, so the pointer stays valid while the program
    // runs.
    Autopilot::get().setGoals(&ParkingAutopilot::instance());
}

}  // namespace kerb::game::busdrive
