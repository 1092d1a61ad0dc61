#pragma once
// The twin of Multires, with one more operation: moving any object horizontally by the same
// factor.
#include "busmenus/Multires.h"

namespace kerb {

class MultiresolutionObject : public Component {
public:
    float x = 0.f;
    float y = 0.f;
    Ref<SpriteRenderer> render;

    void onBegin() override { multires::adapt(*this, x, y, render); }
    /// Multiplies `obj`'s local x position by the factor of the current screen.
    static void MultiScaleX(Object& obj);
    static void describe(TypeBuilder<MultiresolutionObject>& t);
};

}  // namespace kerb
