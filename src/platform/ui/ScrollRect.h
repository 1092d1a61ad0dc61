#pragma once
// A scroll view: dragging inside it moves `content` (a child with a RectTransform) along the
// allowed axes, kept from sliding past the view's edges, and with inertia it glides on after
// the finger lifts (in unscaled time, so menus scroll while the game is paused). Buttons inside
// keep working: a press that turns into a drag scrolls instead of clicking. Scene fields:
// content, horizontal, vertical, inertia, decelerationRate (speed kept per second, 0..1).
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UiEvent.h"

namespace kerb {

class ScrollRect : public Component {
public:
    ObjectRef content;
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;

    /// Moves the content by `delta` canvas units (clamped to the view).
    void scrollBy(vec2 delta);
    /// Current glide speed, canvas units per second.
    vec2 velocity() const { return velocity_; }
    void stop() { velocity_ = vec2(0.f); }

    // The UI's event dispatch.
    void beginDrag(const PointerEventData& e);
    void drag(const PointerEventData& e);
    void endDrag(const PointerEventData& e);

    void onFrame() override;
    void onDisable() override { stop(); }
    static void describe(TypeBuilder<ScrollRect>& t);

private:
    bool dragging_ = false;
    vec2 velocity_{0.f};
    double lastDragTime_ = 0.0;
};

}  // namespace kerb
