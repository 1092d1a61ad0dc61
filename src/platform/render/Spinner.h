#pragma once
// A prop that turns by itself.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

/// Turns its object at a steady rate about its local axes (demo props, pickups).
class Spinner : public Component {
public:
    vec3 degreesPerSecond{0.f, 45.f, 0.f};
    void onFrame() override;
    /// Sets the turn rate about the vertical axis, degrees per second.
    void SetSpeed(float degPerSecond) { degreesPerSecond.y = degPerSecond; }
    static void describe(TypeBuilder<Spinner>& t);
};

}  // namespace kerb
