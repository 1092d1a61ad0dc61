/*
 * Keeps a number between two limits and maps it to and from a position along the slider. A press
 * or drag goes through setFromPointer(), which turns a screen point into a fraction of the
 * rectangle; syncVisuals() goes the other way, turning the value into anchors for the fill and
 * handle. Directions 2 and 3 run vertically, and 1 and 3 are reversed.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/ui/RectTransform.h"

namespace kerb {

namespace {
float bounded(float v, float lo, float hi, bool whole) {
    if (!std::isfinite(v)) v = lo;
    // Limits may be given in reverse order; std::clamp requires lo <= hi.
    if (hi < lo) std::swap(lo, hi);
    v = std::clamp(v, lo, hi);
    return whole ? std::round(v) : v;
}
}  // namespace

// Bounds on every read, because the limits and wholeNumbers are public and can change after value_
// was stored.
float Slider::value() const { return bounded(value_, minValue, maxValue, wholeNumbers); }

void Slider::setValue(float v, bool notify) {
    const float before = value();
    value_ = bounded(v, minValue, maxValue, wholeNumbers);
    // Compares bounded values, so with whole numbers a move from 3 to 3.2 raises no event.
    if (notify && value_ != before) onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // Reversed limits work too: min 10, max 0 and value 7 give -3 / -10 = 0.3. Equal limits give 0
    // instead of dividing by zero.
    return std::abs(span) < 1e-12f ? 0.f : std::clamp((value() - minValue) / span, 0.f, 1.f);
}

void Slider::setFromPointer(vec2 p) {
    const UiFrame f = ui::frameOf(object());
    const float det = f.toScreen[0][0] * f.toScreen[1][1] - f.toScreen[1][0] * f.toScreen[0][1];
    if (std::abs(det) < 1e-12f || f.size.x <= 0.f || f.size.y <= 0.f) return;
    const vec2 local = vec2(glm::inverse(f.toScreen) * glm::vec3(p, 1.f));
    const vec2 t = (local - f.min) / f.size;
    float n = direction >= 2 ? t.y : t.x;
    // A point a quarter of the way along counts as 0.75 when reversed.
    if (direction == 1 || direction == 3) n = 1.f - n;
    setNormalizedValue(std::clamp(n, 0.f, 1.f));
}

void Slider::pointerDown(const PointerEventData& e) {
    Selectable::pointerDown(e);
    if (interactable) setFromPointer(e.position);
}

void Slider::drag(const PointerEventData& e) {
    if (interactable) setFromPointer(e.position);
}

void Slider::syncVisuals() {
    // Stores the bounded value directly, without invoking onValueChanged.
    value_ = value();
    const float n = normalizedValue();
    const int axis = direction >= 2 ? 1 : 0;
    const bool reversed = direction == 1 || direction == 3;
    if (Object* o = fillRect.get())
        if (auto* rt = o->getComponent<RectTransform>()) {
            // At n = 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed. The other axis keeps
            // its anchors.
            rt->anchorMin[axis] = reversed ? 1.f - n : 0.f;
            rt->anchorMax[axis] = reversed ? 1.f : n;
        }
    // Both handle anchors meet at one point, so its length along this axis comes from sizeDelta
    // alone.
    if (Object* o = handleRect.get())
        if (auto* rt = o->getComponent<RectTransform>()) rt->anchorMin[axis] = rt->anchorMax[axis] = reversed ? 1.f - n : n;
}

void Slider::describe(TypeBuilder<Slider>& t) {
    describeSelectable(t);
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .method("SetValue", &Slider::SetValue);
}

}  // namespace kerb
