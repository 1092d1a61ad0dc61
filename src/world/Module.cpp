#include "world/Module.h"

#include "platform/core/TypeRegistry.h"
#include "world/BreakawayProp.h"
#include "world/CameraTargetCue.h"
#include "world/SmoothFollowArrow.h"
#include "world/SmoothFollowLumo.h"
#include "world/SmoothFollowLumoVehicles.h"
#include "world/SpeedMeter.h"
#include "world/StartCover.h"
#include "world/SteeringWheel.h"
#include "world/WayPointsLumo.h"

namespace kerb::game::world {

void registerTypes(TypeRegistry& types) {
    types.add<BreakawayProp>("BreakawayProp");
    types.add<CameraTargetCue>("CameraTargetCue");
    types.add<SmoothFollowArrow>("SmoothFollowArrow");
    types.add<SmoothFollowLumo>("SmoothFollowLumo");
    types.add<SmoothFollowLumoVehicles>("SmoothFollowLumoVehicles");
    types.add<SpeedMeter>("SpeedMeter");
    types.add<StartCover>("StartCover");
    types.add<SteeringWheel>("SteeringWheel");
    types.add<WayPointsLumo>("WayPointsLumo");
}

}  // namespace kerb::game::world
