#pragma once
// The sound module's one registration call: registerModules() makes it at start-up.
namespace kerb {
class TypeRegistry;
}

namespace kerb::game::sound {

/// Describes every component type of this module to the registry.
void registerTypes(TypeRegistry& types);

}  // namespace kerb::game::sound
