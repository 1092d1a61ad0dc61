/*
 * Rescales an object's x scale and x position from the design screen's proportions to the current
 * ones, leaving y and z alone. adapt() does the work for both component classes, and factor()
 * holds the shared arithmetic.
 */
#include "busmenus/Multires.h"

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace kerb {

void Multires::describe(TypeBuilder<Multires>& t) {
    t.field("x", &Multires::x).field("y", &Multires::y);
}

namespace multires {

// 100 stays 100 at 800x480 and becomes about 106.7 at 1920x1080. `height` must not be 0.
float factor(float value, int width, int height) {
    return ((value * kDesignHeight) / kDesignWidth) * static_cast<float>(width) / static_cast<float>(height);
}

// Run it once per object: it scales the current values, so a second run would multiply them again.
void adapt(Component& owner, float& x, float& y, Ref<SpriteRenderer>& render) {
    x = kDesignWidth;
    y = kDesignHeight;
    Application::requestOrientation(Orientation::Landscape);
    Object& o = owner.object();
    render = o.getComponent<SpriteRenderer>();
    // The camera is tested for presence and not used further. The orientation request and the
    // design size in x and y have already been applied by this point.
    if (!render.get() || !Camera::main()) {
        Log::warning(o.path() + ": no sprite renderer or no main camera: left as laid out");
        return;
    }
    const int w = Application::screenWidth(), h = Application::screenHeight();
    vec3 s = o.localScale();
    s.x = factor(s.x, w, h);
    o.setLocalScale(s);
    vec3 p = o.localPosition();
    p.x = factor(p.x, w, h);
    o.setLocalPosition(p);
}

}  // namespace multires
}  // namespace kerb
