#pragma once
// A screen-space canvas: the root of a UI tree, laid out for a reference screen and scaled to the
// window. With scaleWithScreenSize the scale blends between matching the width (0) and the height
// (1) of the reference, as in common engines' canvas scalers; otherwise one unit is one pixel.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kerb {

struct UiFrame;

class Canvas : public Component {
public:
    static constexpr vec2 kDefaultReference{800.f, 480.f};
    vec2 referenceResolution = kDefaultReference;
    bool scaleWithScreenSize = true;
    /// 0 matches the width, 1 the height. Height by default: a landscape game on a wider
    /// screen gains room at the sides instead of losing it at the top and bottom.
    static constexpr float kDefaultMatch = 1.f;
    float matchWidthOrHeight = kDefaultMatch;
    /// Canvases with a higher order draw later and take pointer events first.
    int sortingOrder = 0;

    /// Screen pixels per canvas unit at the current screen size.
    float scaleFactor() const;
    /// The same for any reference and match, at the current screen size.
    static float scaleFor(vec2 referenceResolution, float matchWidthOrHeight);
    /// The canvas's own frame: its rectangle covers the whole screen.
    UiFrame rootFrame() const;

    static void describe(TypeBuilder<Canvas>& t);
};

}  // namespace kerb
