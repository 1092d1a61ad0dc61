#pragma once
// The automation module's one registration call: registerModules() makes it at start-up.
namespace kerb {
class TypeRegistry;
class CommandTable;
}

namespace kerb::automation {

/// Describes every component type of this module to the registry.
void registerTypes(TypeRegistry& types);
/// Adds this module's console commands (click, pointer, key, screenshot, input, teleport, ads,
/// autopilot).
void registerCommands(CommandTable& commands);

}  // namespace kerb::automation
