#pragma once
// Turns its object about the world vertical axis by an amount an animation curve varies over
// time (degrees per frame at curve value 1), holding it level.
#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Rotator : public Component {
public:
    AnimationCurve curve;
    float speed = 1.f;  // degrees per frame at curve value 1
    float time = 0.f;   // seconds since it began running

    void onFrame() override;
    static void describe(TypeBuilder<Rotator>& t);
};

}  // namespace kerb
