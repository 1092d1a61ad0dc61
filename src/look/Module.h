#pragma once
// The look module's one registration call: registerModules() makes it at start-up.
namespace kerb {
class TypeRegistry;
}

namespace kerb::game::look {

/// Describes every component type of this module to the registry.
void registerTypes(TypeRegistry& types);

}  // namespace kerb::game::look
