/*
 * Enters the menu component classes in the type registry, each under a string equal to its class
 * name.
 */
#include "menus/Module.h"

#include "platform/core/TypeRegistry.h"
#include "menus/BackKey.h"
#include "menus/GameServicesScreen.h"
#include "menus/Levelselection.h"
#include "menus/LoadingSync.h"
#include "menus/MainMenu.h"
#include "menus/MainMenuAnimationScript.h"
#include "menus/SplashController.h"
#include "menus/VehicleSelection.h"

namespace kerb::game::menus {

// A component added here also needs its header included above, as the template argument has to be
// a known class.
void registerTypes(TypeRegistry& types) {
    types.add<BackKey>("BackKey");
    types.add<GameServicesScreen>("GameServicesScreen");
    types.add<Levelselection>("Levelselection");
    types.add<LoadingSync>("LoadingSync");
    types.add<MainMenu>("MainMenu");
    types.add<MainMenuAnimationScript>("MainMenuAnimationScript");
    types.add<SplashController>("SplashController");
    types.add<VehicleSelection>("VehicleSelection");
}

}  // namespace kerb::game::menus
