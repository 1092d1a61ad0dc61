#pragma once
// Slow motion over a ramp, on the bus. Passing a "stunt" trigger (each fires once) hides the
// HUD's reset button; 0.4 s later the chase camera stops following the direction of travel and
// pulls back, `car1com` starts turning and time runs at 0.2; 0.9 s after that the camera closes
// in again, and 1.0 s after the start of slow motion normal speed, the camera's follow flag and
// the reset button are back. While `isstunt` is set the bus is frozen in mid-motion and gets
// its exact velocities back on release.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Rigidbody;
class VehicleCameraController;

class StuntSlowMotion : public Component {
public:
    Ref<Rigidbody> m_rigidbody;
    bool isstunt = false;
    ObjectRef car1com;
    bool istimescale = false;
    bool iscommove = false;
    bool isdistance = false;
    bool isdistancefar = false;
    float startingdistance = 7.f;  ///< metres: the nearest follow distance
    float enddistance = 14.f;      ///< metres: the farthest, during the pull-back
    bool m_pausedState = false;
    vec3 m_velocity{0.f};
    vec3 m_angularVelocity{0.f};

    static constexpr float kSlowScale = 0.2f;
    static constexpr float kDistanceRate = 10.f;  // metres per second of game time
    static constexpr float kTurnRate = 200.f;     // degrees per second of game time

    void onEnable() override;
    void onZoneEnter(Collider& other) override;
    void onFrame() override;
    void onPhysicsStep() override;

    void comMoveStunt();
    void timescalehalf();
    void DistanceHandler();
    void stuntbreak();
    void DisableWheelColliders();
    void EnableWheelColliders();

    static void describe(TypeBuilder<StuntSlowMotion>& t);

private:
    void setFollowVelocity(bool on);
    void setResetButton(bool on);
    void setWheels(bool on);
};

}  // namespace kerb
