/*
 * Works out where UI rectangles land on screen. frameOf() finds the root canvas, then applies
 * childFrame() from the canvas down to the object, each step composing the parent's map with the
 * object's own placement. Nothing is cached here, so every query on a RectTransform walks the
 * parents again and sees current values.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"

namespace kerb {

bool UiFrame::contains(vec2 p) const {
    const float det = toScreen[0][0] * toScreen[1][1] - toScreen[1][0] * toScreen[0][1];
    if (std::abs(det) < 1e-12f) return false;  // scaled to nothing
    // Testing in the rectangle's own space keeps the comparison axis-aligned even when it is
    // rotated. The inverse needs the determinant check above.
    const vec2 local = vec2(glm::inverse(toScreen) * glm::vec3(p, 1.f));
    // A negative size counts as zero, as in corners().
    const vec2 hi = min + glm::max(size, vec2(0.f));
    return local.x >= min.x && local.y >= min.y && local.x <= hi.x && local.y <= hi.y;
}

std::array<vec2, 4> UiFrame::corners() const {
    const vec2 s = glm::max(size, vec2(0.f));
    return {toScreenPoint(min), toScreenPoint(min + vec2(0.f, s.y)), toScreenPoint(min + s), toScreenPoint(min + vec2(s.x, 0.f))};
}

namespace ui {

UiFrame childFrame(const Object& o, const UiFrame& parent) {
    const RectTransform* rt = o.getComponent<RectTransform>();
    if (!rt) return parent;
    // In a parent of 800x480 with min 0, both anchors at 0.5 give the point (400, 240) and a zero
    // span, so sizeDelta alone is the size. Anchors 0 and 1 with sizeDelta -20 give 780x460.
    const vec2 aMin = parent.min + rt->anchorMin * parent.size;
    const vec2 aMax = parent.min + rt->anchorMax * parent.size;
    const vec2 span = aMax - aMin;
    UiFrame f;
    f.size = span + rt->sizeDelta;
    // The origin is the pivot: size 100 and pivot 0.5 give min -50. Rotation and scale therefore
    // act about the pivot.
    f.min = -rt->pivot * f.size;
    const vec2 at = aMin + span * rt->pivot + rt->anchoredPosition;
    // Rotation about the screen's z axis: where the local x axis ends up.
    const vec3 xAxis = o.localRotation() * vec3(1.f, 0.f, 0.f);
    const float angle = std::atan2(xAxis.y, xAxis.x);
    const vec3 sc = o.localScale();
    const float c = std::cos(angle), s = std::sin(angle);
    // Column-major: T(at) * R(angle) * S(scale).
    const glm::mat3 local(c * sc.x, s * sc.x, 0.f, -s * sc.y, c * sc.y, 0.f, at.x, at.y, 1.f);
    f.toScreen = parent.toScreen * local;
    // abs keeps the scale positive for a mirrored object.
    f.scale = parent.scale * std::abs(sc.x);
    return f;
}

Canvas* rootCanvasOf(const Object& o) {
    Canvas* found = nullptr;
    // Keeps going after a match, so the topmost of nested canvases wins.
    for (const Object* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) found = c;
    return found;
}

UiFrame frameOf(const Object& o) {
    Canvas* canvas = rootCanvasOf(o);
    if (!canvas) return UiFrame{};
    std::vector<const Object*> chain;
    // Collected from the object upwards, then applied in reverse because each frame needs its
    // parent's first. The canvas object itself is left out, as rootFrame() stands for it.
    for (const Object* p = &o; p && p != &canvas->object(); p = p->parent()) chain.push_back(p);
    UiFrame f = canvas->rootFrame();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = childFrame(**it, f);
    return f;
}

vec2 screenPointFromWindow(vec2 w) { return {w.x, static_cast<float>(Application::screenHeight()) - w.y}; }
vec2 windowFromScreenPoint(vec2 s) { return {s.x, static_cast<float>(Application::screenHeight()) - s.y}; }

}  // namespace ui

UiFrame RectTransform::frame() const { return ui::frameOf(object()); }

vec2 RectTransform::screenCenter() const {
    const UiFrame f = frame();
    return f.toScreenPoint(f.min + f.size * 0.5f);
}

Canvas* RectTransform::canvas() const { return ui::rootCanvasOf(object()); }

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace kerb
