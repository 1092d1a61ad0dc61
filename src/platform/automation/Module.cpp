/*
 * Feeds the module's component type to the type registry and its console commands to the shared
 * command table, the latter through four functions declared here by hand.
 */
#include "platform/automation/Module.h"

#include "platform/automation/Console.h"
#include "platform/core/TypeRegistry.h"
#include "platform/automation/AutopilotHint.h"

namespace kerb {
// Each command file of this module exposes its one call.
void registerUiCommands(CommandTable& commands);
void registerPhysicsCommands(CommandTable& commands);
void registerServicesCommands(CommandTable& commands);
void registerAutopilotCommands(CommandTable& commands);
}  // namespace kerb

namespace kerb::automation {

void registerTypes(TypeRegistry& types) {
    types.add<AutopilotHint>("AutopilotHint");
}

void registerCommands(CommandTable& commands) {
    // If two of these calls add the same name, the earlier one keeps it.
    registerUiCommands(commands);
    registerPhysicsCommands(commands);
    registerServicesCommands(commands);
    registerAutopilotCommands(commands);
}

}  // namespace kerb::automation
