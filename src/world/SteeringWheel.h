#pragma once
// The on-screen steering wheel: a round picture the player grabs and turns with one finger. Its
// angle follows the finger about the picture's centre, stops at maximumSteeringAngle either way,
// springs back to the centre when released, and is sent every frame as "SetSteerInput"
// (-1 full left .. 1 full right) to the components on InputController. While the keys steer it
// only shows their value.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Graphic;
class RectTransform;
struct PointerEventData;

class SteeringWheel : public Component {
public:
    Ref<Graphic> UI_Element;             ///< the wheel picture: takes the touches and is turned
    Ref<RectTransform> rectT;            ///< the picture's rectangle, taken at begin
    vec2 centerPoint{0.f};               ///< picture centre in screen points (pixels, bottom-left origin)
    float maximumSteeringAngle = 200.f;  ///< degrees either way
    float wheelReleasedSpeed = 200.f;    ///< degrees per second back to the centre once released
    float wheelAngle = 0.f;              ///< degrees; positive is clockwise on screen, steering right
    float wheelPrevAngle = 0.f;          ///< the finger's angle from straight up at the last event
    bool wheelBeingHeld = false;
    ObjectRef InputController;           ///< receives "SetSteerInput" every frame

    /// Closer than this to the centre (pixels) the finger does not turn the wheel.
    static constexpr float kDeadZonePixels = 20.f;

    void onBegin() override;
    void onFrame() override;

    /// The steer value: wheelAngle / maximumSteeringAngle, -1..1.
    float GetClampedValue();
    /// The wheel angle in degrees.
    float GetAngle() { return wheelAngle; }

    // Touch handlers, registered on the picture's event trigger at begin.
    void PressEvent(const PointerEventData& eventData);
    void DragEvent(const PointerEventData& eventData);
    void ReleaseEvent(const PointerEventData& eventData);

    // The same, by screen point (pixels, bottom-left origin).
    void pressAt(vec2 screenPoint);
    void dragTo(vec2 screenPoint);
    void releaseAt(vec2 screenPoint);

    /// Unsigned angle in degrees (0..180) between the screen's up direction and p - centre.
    static float fingerAngle(vec2 p, vec2 centre);

    static void describe(TypeBuilder<SteeringWheel>& t);

private:
    unsigned writesAfterSend_ = 0;  // the input's steer write count just after our own send
    bool followedKeys_ = false;     // the picture showed the keys last frame
};

}  // namespace kerb
