#pragma once
// The dashboard speedometer: a number and a needle that follow the published vehicle speed
// ("BusSpeed"), redrawn every frame. The number is the speed either way; an optional mark (an
// "R" on the dial) shows while the vehicle backs up, so reversing never reads as driving on.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Text.h"

namespace kerb {

class SpeedMeter : public Component {
public:
    float BusSpeed = 0.f;    ///< displayed speed: |published m/s| x 3
    float maxSpeed = 100.f;  ///< displayed speed at which the needle has turned half of maxAngle
    float maxAngle = -160.f; ///< needle scale, degrees about the dial axis (negative: clockwise)
    float finalAngle = 0.f;  ///< needle angle of the last frame, degrees
    Ref<Text> busSpeedText;  ///< shows the displayed speed
    ObjectRef needle;        ///< turned about its local z axis
    ObjectRef reverseMark;   ///< optional: shown while reversing

    // Published speeds (m/s) at which the mark comes on and goes off again: apart, so a car
    // rocking at rest does not make it flicker.
    static constexpr float kReverseOn = -0.5f, kReverseOff = -0.1f;

    void onFrame() override;

    /// The number the dial shows for a published speed (m/s, signed).
    static float displayedSpeed(float publishedSpeed);
    /// The label: the displayed speed truncated toward zero, digits only.
    static std::string label(float displayed);
    /// Needle angle in degrees for a displayed speed.
    static float needleAngle(float displayed, float maxSpeed, float maxAngle);

    /// Whether the reverse mark shows for a published speed, given whether it shows now.
    static bool reversing(float publishedSpeed, bool shownNow);

    static void describe(TypeBuilder<SpeedMeter>& t);

private:
    bool warnedBadSpeed_ = false;
    bool reversing_ = false;
};

}  // namespace kerb
