#pragma once
// Glows of lamps and vehicle lights.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

/// A light's glow: a bright additive sprite that always faces the camera, hidden by what
/// stands in front of it. Switch it with setEnabled.
class LensFlare : public Component {
public:
    vec4 color{1.f, 0.9f, 0.7f, 1.f};
    float brightness = 1.f;
    float size = 0.6f;  // radius in metres at brightness 1
    static void describe(TypeBuilder<LensFlare>& t);
};

}  // namespace kerb
