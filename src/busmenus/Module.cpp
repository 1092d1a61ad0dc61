/*
 * Adds the bus menus' component classes to the type registry, each under a text name, in one call
 * that the caller makes with its own registry. A new component of this module needs both its
 * header included above and a line in registerTypes.
 */
#include "busmenus/Module.h"

#include "busmenus/BillBoard.h"
#include "busmenus/BusSelectionScriptNew.h"
#include "busmenus/DailyReward.h"
#include "busmenus/EnvironmentHandler.h"
#include "busmenus/LevelSelectionScript.h"
#include "busmenus/LevelSelectionScriptScroll.h"
#include "busmenus/MainMenuScriptNew.h"
#include "busmenus/ModeSelectionScript.h"
#include "busmenus/MouseOrbitScript.h"
#include "busmenus/Multires.h"
#include "busmenus/MultiresolutionObject.h"
#include "busmenus/Rotater.h"
#include "busmenus/Rotator.h"
#include "busmenus/ScrollRectSnap.h"
#include "busmenus/carrotation.h"
#include "busmenus/lerpcamera.h"
#include "busmenus/rotatecamera.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::game::busmenus {

// Each string repeats its class name letter for letter, including the lower-case ones. Rotater and
// Rotator are two separate classes one letter apart, so take care not to swap them.
// MultiresolutionObject has its own entry because it derives from Component directly, not from
// Multires.
void registerTypes(TypeRegistry& types) {
    types.add<BillBoard>("BillBoard");
    types.add<BusSelectionScriptNew>("BusSelectionScriptNew");
    types.add<DailyReward>("DailyReward");
    types.add<EnvironmentHandler>("EnvironmentHandler");
    types.add<LevelSelectionScript>("LevelSelectionScript");
    types.add<LevelSelectionScriptScroll>("LevelSelectionScriptScroll");
    types.add<MainMenuScriptNew>("MainMenuScriptNew");
    types.add<ModeSelectionScript>("ModeSelectionScript");
    types.add<MouseOrbitScript>("MouseOrbitScript");
    types.add<Multires>("Multires");
    types.add<MultiresolutionObject>("MultiresolutionObject");
    types.add<Rotater>("Rotater");
    types.add<Rotator>("Rotator");
    types.add<ScrollRectSnap>("ScrollRectSnap");
    types.add<carrotation>("carrotation");
    types.add<lerpcamera>("lerpcamera");
    types.add<rotatecamera>("rotatecamera");
}

}  // namespace kerb::game::busmenus
