/*
 * Fills the single TypeRegistry instance from one module after another, engine layers first and
 * game modules after them, and last hands the console's command table to the automation layer. All
 * the modules add to the same registry, so this is the one place that fixes their order. A new
 * module needs both its include and a registerTypes line here.
 */
#include "modules/Modules.h"

#include "busdrive/Module.h"
#include "busmenus/Module.h"
#include "career/Module.h"
#include "freemode/Module.h"
#include "look/Module.h"
#include "menus/Module.h"
#include "objectives/Module.h"
#include "platform/anim/Module.h"
#include "platform/audio/Module.h"
#include "platform/automation/Module.h"
#include "platform/core/Module.h"
#include "platform/physics/Module.h"
#include "platform/render/Module.h"
#include "platform/ui/Module.h"
#include "platform/vehicles/Module.h"
#include "services/Module.h"
#include "sound/Module.h"
#include "vehicle/Module.h"
#include "world/Module.h"
#include "platform/automation/Console.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

void registerModules() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a second call returns at once, even one made while a
    // registration is still running.
    done = true;
    TypeRegistry& types = TypeRegistry::instance();
    // The engine's layers, bottom up.
    core::registerTypes(types);
    anim::registerTypes(types);
    audio::registerTypes(types);
    physics::registerTypes(types);
    vehicles::registerTypes(types);
    ui::registerTypes(types);
    render::registerTypes(types);
    automation::registerTypes(types);
    // The game.
    game::career::registerTypes(types);
    game::look::registerTypes(types);
    game::menus::registerTypes(types);
    game::busmenus::registerTypes(types);
    game::busdrive::registerTypes(types);
    game::objectives::registerTypes(types);
    game::services::registerTypes(types);
    game::sound::registerTypes(types);
    game::vehicle::registerTypes(types);
    game::world::registerTypes(types);
    game::freemode::registerTypes(types);
    // Console commands (only the automation layer has any).
    automation::registerCommands(Console::commands());
}

}  // namespace kerb
