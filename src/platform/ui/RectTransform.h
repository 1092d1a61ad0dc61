#pragma once
// The rectangle of a UI object, laid out against its parent's rectangle like the layout systems
// of common game engines: anchors (fractions of the parent), a pivot (fraction of its own size),
// an anchored position and a size delta, in canvas units (the canvas's reference resolution,
// 800x480 by default). The object's local scale (x, y) and its rotation about z apply about the
// pivot. The object's local position is not used by the UI: move a widget with
// anchoredPosition. Screen points are pixels with the origin at the bottom-left of the window.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kerb {

class Canvas;

/// Where a rectangle ends up: a 2D affine map from its own space (origin at the pivot, canvas
/// units) to screen points, and its extent in that space.
struct UiFrame {
    glm::mat3 toScreen{1.f};
    vec2 min{0.f};   // bottom-left corner, own space
    vec2 size{0.f};  // canvas units
    float scale = 1.f;  // screen pixels per unit along x (for text sharpness)

    vec2 toScreenPoint(vec2 local) const { return vec2(toScreen * glm::vec3(local, 1.f)); }
    bool contains(vec2 screenPoint) const;
    /// Corners in screen points: bottom-left, top-left, top-right, bottom-right.
    std::array<vec2, 4> corners() const;
};

class RectTransform : public Component {
public:
    vec2 anchorMin{0.5f};
    vec2 anchorMax{0.5f};
    vec2 pivot{0.5f};
    vec2 anchoredPosition{0.f};  // canvas units, pivot from the anchors' reference point
    vec2 sizeDelta{100.f, 100.f};  // canvas units, size beyond the anchors' span

    /// Size in canvas units (anchors' span plus sizeDelta).
    vec2 rectSize() const { return frame().size; }
    /// Corners in screen points: bottom-left, top-left, top-right, bottom-right.
    std::array<vec2, 4> worldCorners() const { return frame().corners(); }
    /// The pivot in screen points.
    vec2 screenPosition() const { return frame().toScreenPoint(vec2(0.f)); }
    /// The middle of the rectangle in screen points.
    vec2 screenCenter() const;
    bool containsScreenPoint(vec2 p) const { return frame().contains(p); }
    /// The laid-out rectangle, computed now from the chain of parents up to the canvas.
    UiFrame frame() const;
    /// The root canvas this object is drawn on (nullptr when it sits on none).
    Canvas* canvas() const;

    static void describe(TypeBuilder<RectTransform>& t);
};

namespace ui {
/// The frame of `o` given its parent's frame (objects without a RectTransform fill the parent).
UiFrame childFrame(const Object& o, const UiFrame& parent);
/// The frame of `o` worked out from its canvas; an empty frame off any canvas.
UiFrame frameOf(const Object& o);
/// The root canvas above (or on) `o`.
Canvas* rootCanvasOf(const Object& o);
/// Window pixels (origin top-left) to screen points (origin bottom-left) and back.
vec2 screenPointFromWindow(vec2 windowPixel);
vec2 windowFromScreenPoint(vec2 screenPoint);
}  // namespace ui

}  // namespace kerb
