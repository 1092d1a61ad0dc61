#pragma once
// Scene lighting: the directional light and the environment (sky, ambient light, fog).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

/// Directional light: it shines along its object's forward axis.
class Light : public Component {
public:
    vec3 color{1.f, 0.96f, 0.9f};
    float intensity = 1.f;
    static void describe(TypeBuilder<Light>& t);
};

/// The scene's sky, ambient light and fog (the first active one counts).
class Environment : public Component {
public:
    vec3 skyColor{0.53f, 0.72f, 0.9f};
    vec3 ambientColor{0.42f, 0.45f, 0.5f};
    bool fog = false;
    vec3 fogColor{0.7f, 0.78f, 0.86f};
    float fogStart = 60.f;  // metres from the camera
    float fogEnd = 300.f;
    /// The drawn sky (a gradient, the sun and clouds) behind the scene; false: plain skyColor.
    bool sky = true;
    static void describe(TypeBuilder<Environment>& t);
};

}  // namespace kerb
