#pragma once
// Keeps sprite art laid out for an 800x480 screen in proportion on any other: when the scene
// begins, the object's x scale and x position are multiplied by 0.6 x the screen's aspect ratio
// (1 on the design screen). It also asks for the landscape orientation. Once per object; a later
// change of window size is not followed.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Object;
class SpriteRenderer;

namespace multires {
/// Design screen of the sprite art, pixels.
inline constexpr float kDesignWidth = 800.f, kDesignHeight = 480.f;
/// The factor for `value` on a screen of `width` x `height` pixels, in the order the art was
/// tuned with: ((value x 480) / 800) x width / height.
float factor(float value, int width, int height);
/// Adapts `owner`'s object once (Multires and MultiresolutionObject share this).
void adapt(Component& owner, float& x, float& y, Ref<SpriteRenderer>& render);
}  // namespace multires

class Multires : public Component {
public:
    float x = 0.f;  // design width, set to 800 when it begins
    float y = 0.f;  // design height, set to 480 when it begins
    Ref<SpriteRenderer> render;

    void onBegin() override { multires::adapt(*this, x, y, render); }
    static void describe(TypeBuilder<Multires>& t);
};

}  // namespace kerb
