#pragma once
// The bus levels module's one registration call: registerModules() makes it at start-up.
namespace kerb {
class TypeRegistry;
}

namespace kerb::game::busdrive {

/// Describes every component type of this module to the registry and teaches the autopilot the
/// parking levels.
void registerTypes(TypeRegistry& types);

}  // namespace kerb::game::busdrive
