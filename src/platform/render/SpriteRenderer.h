#pragma once
// Pictures placed in the world.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

/// A flat picture in the world: a quad in its object's local x-y plane (so it faces along the
/// forward axis), size in metres, seen from both sides.
class SpriteRenderer : public Component {
public:
    std::string sprite;  // as for UI images; "" a plain colour
    vec4 color{1.f};
    vec2 size{1.f, 1.f};
    static void describe(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace kerb
