#pragma once
// The carousel look of a horizontal strip of buttons: every physics step each button is scaled
// by how far it stands from a centre marker. The centred button eases to full size, its near
// neighbours to half a unit less, all others take a small fixed size. It moves nothing: the
// scroll view that holds the strip does the scrolling.
//
// Distances are in world units of the canvas, which stands at 100 canvas units to the unit (the
// usual world scale of a canvas), so a strip laid out at 200 canvas units per card puts the
// neighbours two units out.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Button;
class RectTransform;
class ScrollRect;

class ScrollRectSnap : public Component {
public:
    Ref<ScrollRect> panel;  // the scroll view of the strip; the scaling does not read it
    std::vector<Ref<Button>> btn;
    Ref<RectTransform> center;
    float width = 1.f;   // full x scale of the centred button
    float Height = 1.f;  // full y scale of the centred button
    vec2 oldSize{0.f};
    vec2 userSize{0.f};
    /// Per button: centre x minus button x, world units.
    std::vector<float> distance;
    float speed = 5.f;  // easing rate of the centre and near bands, per second

    /// Canvas units per world unit.
    static constexpr float kCanvasUnitsPerWorld = 100.f;

    void onBegin() override;
    void onPhysicsStep() override;

    /// The scale a button takes this step: `d` its distance, `current` its scale, `dt` the step.
    static vec2 scaleFor(float d, vec2 current, float width, float height, float speed, float dt);
    /// World x of a rectangle's middle.
    static float worldX(const RectTransform& rt);

    static void describe(TypeBuilder<ScrollRectSnap>& t);
};

}  // namespace kerb
