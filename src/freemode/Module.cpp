/*
 * Adds the free-roam components to the type registry, pairing each class with a string spelled
 * exactly like the class, down to the lower case of items, tuto and slowmotiontest.
 */
#include "freemode/Module.h"

#include "freemode/BreakBarriersScript.h"
#include "freemode/FollowTarget.h"
#include "freemode/FreeModeFinish.h"
#include "freemode/FreeModeGameManager.h"
#include "freemode/FreeModeKeys.h"
#include "freemode/FreeRoamLauncher.h"
#include "freemode/GateRoute.h"
#include "freemode/GetPoints.h"
#include "freemode/SkippedRunPanel.h"
#include "freemode/items.h"
#include "freemode/slowmotiontest.h"
#include "freemode/tuto.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::game::freemode {

// Each class is a template argument, so its declaration must be included above. PointsLabel and
// GateDistanceLabel have no include of their own name and arrive through one of the others.
void registerTypes(TypeRegistry& types) {
    types.add<FreeModeGameManager>("FreeModeGameManager");
    types.add<FreeModeFinish>("FreeModeFinish");
    types.add<FreeModeKeys>("FreeModeKeys");
    types.add<PointsLabel>("PointsLabel");
    types.add<GateDistanceLabel>("GateDistanceLabel");
    types.add<FreeRoamLauncher>("FreeRoamLauncher");
    types.add<GetPoints>("GetPoints");
    types.add<BreakBarriersScript>("BreakBarriersScript");
    types.add<items>("items");
    types.add<tuto>("tuto");
    types.add<slowmotiontest>("slowmotiontest");
    types.add<FollowTarget>("FollowTarget");
    types.add<GateRoute>("GateRoute");
    types.add<SkippedRunPanel>("SkippedRunPanel");
}

}  // namespace kerb::game::freemode
