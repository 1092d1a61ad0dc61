/*
 * Compares each button with the marker once per physics step and turns the difference into a
 * scale. onBegin sizes the distance list to the button list, worldX brings both positions to one
 * unit, bandOf sorts the difference into a band, and scaleFor picks the new scale from it.
 */
#include "busmenus/ScrollRectSnap.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

namespace kerb {

void ScrollRectSnap::describe(TypeBuilder<ScrollRectSnap>& t) {
    t.field("panel", &ScrollRectSnap::panel)
        .field("btn", &ScrollRectSnap::btn)
        .field("center", &ScrollRectSnap::center)
        .field("width", &ScrollRectSnap::width)
        .field("Height", &ScrollRectSnap::Height)
        .field("speed", &ScrollRectSnap::speed);
}

void ScrollRectSnap::onBegin() { distance.assign(btn.size(), 0.f); }

float ScrollRectSnap::worldX(const RectTransform& rt) {
    const Canvas* c = rt.canvas();
    // The floor keeps a zero canvas scale from dividing by zero. With scale 2, screen x 400
    // becomes 200 canvas units, then 2 world units.
    const float perUnit = c ? std::max(c->scaleFactor(), 1e-6f) : 1.f;
    return rt.screenCenter().x / perUnit / kCanvasUnitsPerWorld;
}

namespace {
enum class Band { Centre, Near, Far };

// The centre band reaches further to the left of the marker (d positive) than to its right.
Band bandOf(float d) {
    if (d >= -0.5f && d < 1.5f) return Band::Centre;
    if ((d > -2.5f && d < -0.5f) || (d > 1.5f && d < 2.5f)) return Band::Near;
    return Band::Far;
}

vec2 targetOf(Band b, vec2 full) { return b == Band::Near ? full - vec2(0.5f) : full; }
}  // namespace

// Centre and near buttons close a share of the remaining gap: speed 5 with a 0.02 s step covers a
// tenth of it. A far button of full size 1 gets 1 - 2 * 0.3 = 0.4 on both axes.
vec2 ScrollRectSnap::scaleFor(float d, vec2 current, float width, float height, float speed, float dt) {
    const vec2 full(width, height);
    const Band b = bandOf(d);
    if (b != Band::Far) return glm::mix(current, targetOf(b, full), std::clamp(dt * speed, 0.f, 1.f));
    // Far buttons start from the full size every step, so they sit at one fixed small size.
    return glm::mix(full, vec2(-1.f), std::clamp(dt * 15.f, 0.f, 1.f));
}

void ScrollRectSnap::onPhysicsStep() {
    const RectTransform* c = center.get();
    if (!c) return;
    const float cx = worldX(*c);
    const float dt = Time::fixedDelta();
    // The distance list keeps the size it got in onBegin, so the shorter of the two bounds the
    // loop if buttons are added or removed later.
    const size_t n = std::min(btn.size(), distance.size());
    for (size_t i = 0; i < n; ++i) {
        Button* b = btn[i].get();
        RectTransform* rt = b ? b->object().getComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        Object& o = b->object();
        oldSize = vec2(o.localScale());
        distance[i] = cx - worldX(*rt);
        userSize = targetOf(bandOf(distance[i]), vec2(width, Height));
        o.setLocalScale(vec3(scaleFor(distance[i], oldSize, width, Height, speed, dt), 0.f));
    }
}

}  // namespace kerb
