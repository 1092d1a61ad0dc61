/*
 * Applies the shared screen factor to an object's local x position, without needing a sprite
 * renderer or a camera.
 */
#include "busmenus/MultiresolutionObject.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"

namespace kerb {

void MultiresolutionObject::describe(TypeBuilder<MultiresolutionObject>& t) {
    t.field("x", &MultiresolutionObject::x).field("y", &MultiresolutionObject::y);
}

// On a 1024x768 screen the factor is 0.8, so x = 5 becomes 4; repeated calls compound.
void MultiresolutionObject::MultiScaleX(Object& obj) {
    vec3 p = obj.localPosition();
    p.x = multires::factor(p.x, Application::screenWidth(), Application::screenHeight());
    obj.setLocalPosition(p);
}

}  // namespace kerb
