/*
 * Moves a content rectangle behind a view by drags and by a glide afterwards. Both go through
 * scrollBy(), which applies the axis switches and pulls the content back to the view's edges.
 * beginDrag() resets the speed and clock, drag() moves the content and estimates a speed,
 * endDrag() keeps or drops that speed, and onFrame() spends it once no drag is active.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace kerb {

namespace {
// Extent of a frame's corners in another frame's own space.
void extentIn(const UiFrame& of, const UiFrame& in, vec2& lo, vec2& hi) {
    const glm::mat3 inv = glm::inverse(in.toScreen);
    // Starts inverted so that the first corner sets both bounds.
    lo = vec2(1e30f);
    hi = vec2(-1e30f);
    for (const vec2& c : of.corners()) {
        const vec2 p = vec2(inv * glm::vec3(c, 1.f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}
}  // namespace

void ScrollRect::scrollBy(vec2 delta) {
    Object* c = content.get();
    RectTransform* rt = c ? c->getComponent<RectTransform>() : nullptr;
    if (!rt || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    if (!horizontal) delta.x = 0.f;
    if (!vertical) delta.y = 0.f;
    // Moves first and measures afterwards, so the correction below is based on the new layout.
    rt->anchoredPosition += delta;
    const UiFrame view = ui::frameOf(object());
    const float det = view.toScreen[0][0] * view.toScreen[1][1] - view.toScreen[1][0] * view.toScreen[0][1];
    // extentIn() inverts this matrix, which a view scaled to nothing does not allow.
    if (std::abs(det) < 1e-12f) return;
    vec2 lo, hi;
    extentIn(ui::frameOf(*c), view, lo, hi);
    const vec2 vlo = view.min, vhi = view.min + view.size;
    vec2 fix(0.f);
    for (int i = 0; i < 2; ++i) {
        // With a view of 0 to 100 and content now at 10 to 210, a gap of 10 shows at the low edge,
        // so fix is -10.
        if (hi[i] - lo[i] >= vhi[i] - vlo[i]) {  // larger than the view: no gap at either edge
            if (lo[i] > vlo[i]) fix[i] = vlo[i] - lo[i];
            else if (hi[i] < vhi[i]) fix[i] = vhi[i] - hi[i];
        } else {  // smaller: stays inside
            if (lo[i] < vlo[i]) fix[i] = vlo[i] - lo[i];
            else if (hi[i] > vhi[i]) fix[i] = vhi[i] - hi[i];
        }
    }
    if (fix != vec2(0.f)) {
        rt->anchoredPosition += fix;
        for (int i = 0; i < 2; ++i)
            if (fix[i] != 0.f) velocity_[i] = 0.f;  // a glide stops at the edge
    }
}

void ScrollRect::beginDrag(const PointerEventData&) {
    dragging_ = true;
    velocity_ = vec2(0.f);
    lastDragTime_ = Time::realtime();
}

void ScrollRect::drag(const PointerEventData& e) {
    // Converts pixels to canvas units: a delta of 30 at scale 1.5 is 20 units. The floor avoids
    // dividing by zero.
    const float scale = std::max(1e-6f, ui::frameOf(object()).scale);
    const vec2 d = e.delta / scale;
    scrollBy(d);
    const double now = Time::realtime();
    const float dt = static_cast<float>(now - lastDragTime_);
    lastDragTime_ = now;
    // Averages the old speed with the latest, smoothing jitter: 20 units in 0.02 s is 1000 per
    // second, so from rest velocity_ becomes 500. Tiny intervals are skipped as they would give
    // huge speeds.
    if (dt > 1e-4f) velocity_ = glm::mix(velocity_, d / dt, 0.5f);
}

void ScrollRect::endDrag(const PointerEventData&) {
    dragging_ = false;
    if (!inertia || Time::realtime() - lastDragTime_ > 0.1) velocity_ = vec2(0.f);  // held still before letting go
}

void ScrollRect::onFrame() {
    if (dragging_ || velocity_ == vec2(0.f)) return;
    const float dt = Time::unscaledDelta();
    scrollBy(velocity_ * dt);
    // Raising to dt makes the decay independent of frame rate: 0.135 keeps about 0.967 per frame
    // at 60 frames per second, and 0.135 over a full second.
    const float keep = std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
    velocity_ *= keep;
    // Decay alone only approaches zero; this cut-off ends the glide and lets the early return
    // above take over.
    if (glm::length(velocity_) < 1.f) velocity_ = vec2(0.f);
}

void ScrollRect::describe(TypeBuilder<ScrollRect>& t) {
    t.field("content", &ScrollRect::content)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate);
}

}  // namespace kerb
