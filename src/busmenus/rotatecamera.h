#pragma once
// A menu camera that circles its target's starting position at a steady rate, facing it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class rotatecamera : public Component {
public:
    ObjectRef target;
    float speedMod = 2.f;  // 20 degrees per second per unit
    vec3 point{0.f};       // the target's position when the camera began

    void onBegin() override;
    void onFrame() override;
    static void describe(TypeBuilder<rotatecamera>& t);
};

}  // namespace kerb
