/*
 * Turns the current screen size into a canvas scale and a root frame. The scale is worked out anew
 * on each call, so a window resize needs no notification, and rootFrame divides the screen by it
 * to get the size in canvas units.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

namespace kerb {

float Canvas::scaleFactor() const {
    if (!scaleWithScreenSize) return 1.f;
    return scaleFor(referenceResolution, matchWidthOrHeight);
}

float Canvas::scaleFor(vec2 referenceResolution, float matchWidthOrHeight) {
    const float w = static_cast<float>(Application::screenWidth()), h = static_cast<float>(Application::screenHeight());
    // A reference side of 1 or less, or not a number, falls back, which keeps the division and
    // logarithm below finite.
    const float rw = referenceResolution.x > 1.f ? referenceResolution.x : 800.f;
    const float rh = referenceResolution.y > 1.f ? referenceResolution.y : 480.f;
    const float m = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.f, 1.f) : 1.f;
    // Blend in log space so that a screen twice as wide and half as tall scales by 1 at 0.5.
    const float lw = std::log2(w / rw), lh = std::log2(h / rh);
    // On a 1600x480 screen with an 800x480 reference, lw is 1 and lh is 0: match 0 gives 2, match
    // 1 gives 1.
    return std::exp2(lw + (lh - lw) * m);
}

UiFrame Canvas::rootFrame() const {
    const float s = scaleFactor();
    UiFrame f;
    f.toScreen = glm::mat3(s, 0.f, 0.f, 0.f, s, 0.f, 0.f, 0.f, 1.f);
    f.min = vec2(0.f);
    f.size = vec2(static_cast<float>(Application::screenWidth()), static_cast<float>(Application::screenHeight())) / s;
    f.scale = s;
    return f;
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace kerb
