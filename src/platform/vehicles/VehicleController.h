#pragma once
// The vehicle kit's controller: turns steer, throttle, brake and handbrake into wheel torques and
// steering angles on the WheelColliders under its Rigidbody, every physics step. The suspension,
// tyre grip and contact are the physics world's raycast wheels.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {

class Rigidbody;
class WheelCollider;

enum class DriveType { Rear = 0, Front = 1, All = 2 };

/// How a vehicle drives. The defaults are a 1200 kg hatchback: 0-100 km/h in about 7 s.
struct VehicleTuning {
    float maxDriveForce = 6000.f;      // N at the wheels at low speed
    float maxPower = 100000.f;         // W: above maxPower / maxDriveForce m/s the force falls off
    float maxForwardSpeed = 55.f;      // m/s
    float maxReverseSpeed = 8.f;       // m/s
    float reverseForceFactor = 0.6f;   // share of maxDriveForce in reverse
    float brakeForce = 13000.f;        // N, all wheels together
    float handbrakeForce = 9000.f;     // N, rear wheels together
    float handbrakeGrip = 0.5f;        // rear grip factor with the handbrake fully on
    // A handbrake slide the player can read: the tail swings out no faster than slideYawRate and
    // no further than slideMaxSlip (the angle between where the car points and where it goes);
    // let go, the rear grip comes back over gripRecoveryTime and the car lines up with its course
    // over about slideStraightenTime. Without this the locked rear spins the car round.
    float slideYawRate = 90.f;         // degrees per second; 0 leaves the slide to itself
    float slideMaxSlip = 40.f;         // degrees
    float gripRecoveryTime = 0.3f;     // s
    float slideStraightenTime = 0.4f;  // s
    float maxSteerAngle = 35.f;        // degrees, at a standstill
    float highSpeedSteerAngle = 10.f;  // degrees, at steerFadeSpeed and above
    float steerFadeSpeed = 35.f;       // m/s
    float steerRate = 200.f;           // degrees per second the wheels turn
    /// The driver's aid at speed: the lock narrows so that full lock asks no more sideways pull
    /// than this of the tyres (they hold about 14), and a steer at 50 km/h changes lane instead
    /// of spinning the car. Walking and parking speeds keep the full lock. 0 turns it off.
    float steerLateralAccel = 11.f;    // m/s²
    // Off the gas a car slows clearly, as players expect: rolling resistance at any speed, engine
    // braking growing with speed up to engineBrakingSpeed, and the air drag. Both fade out as the
    // throttle goes to half, so they never cost top speed or acceleration.
    float rollingResistance = 0.1f;    // share of the weight that holds a coasting car back
    float engineBraking = 0.15f;       // share of the weight, at engineBrakingSpeed and above
    float engineBrakingSpeed = 25.f;   // m/s
    float aeroDrag = 0.4f;             // N per (m/s)²
    DriveType drive = DriveType::Rear;
    /// True: pressing reverse brakes while moving forward, then reverses once stopped (and the
    /// same the other way). False: reverse only engages from a standstill with forward released.
    bool continuousForwardAndReverse = true;
    float reverseSwitchSpeed = 0.5f;   // m/s: below this the vehicle counts as stopped
    /// s a pedal that braked the vehicle to a stop holds it there, still pressed, before it
    /// drives the other way: holding Down at speed stops the car rather than backing it away.
    /// A fresh press at rest drives at once.
    float reverseDelay = 0.25f;
    float resetLift = 1.f;             // metres the vehicle is lifted by a reset

    static void describe(StructBuilder<VehicleTuning>& s);
};

/// Throttle (-1..1, negative drives backwards) and brake (0..1).
struct Pedals {
    float throttle = 0.f;
    float brake = 0.f;
};

/// The pedal rule's state, kept by its caller between steps.
struct PedalState {
    bool reversing = false;  // the reverse pedal drives (backwards) and the forward one brakes
    bool braked = false;     // the pedal held now braked against the motion: it waits at rest
    float stillFor = 0.f;    // s stood still since, with that pedal held
};

/// The kit's rule from the two pedal values (each 0..1) to throttle and brake, by the vehicle's
/// forward speed (m/s), over one step of `dt` s. `raw` drops the wait at rest (reverseDelay).
Pedals pedalsFor(float forward, float reverse, float forwardSpeed, const VehicleTuning& tuning, PedalState& state,
                 float dt, bool raw = false);

/// The force (N) that slows a vehicle of `weight` (N) at `speed` (m/s, unsigned) off the gas:
/// all of it with the throttle (-1..1) released, none from half throttle on. The air drag comes
/// on top, at any throttle.
float coastingForce(const VehicleTuning& tuning, float weight, float speed, float throttle);

class VehicleController : public Component {
public:
    VehicleTuning tuning;

    // Control inputs, set before each step (the standard input does so).
    float steerInput = 0.f;      // -1 full left .. 1 full right
    float throttleInput = 0.f;   // -1 full reverse .. 1 full forward
    float brakeInput = 0.f;      // 0..1
    float handbrakeInput = 0.f;  // 0..1

    /// Signed speed along the vehicle's forward axis, m/s, as of the last step.
    float currentSpeed = 0.f;
    /// True: the inputs reach the wheels as handed in, without the driver's aids (the wait at rest
    /// before reversing, the lock narrowed by speed). A driver that shapes its own inputs (the
    /// autopilot) sets it while it drives.
    bool rawInputs = false;

    /// Signed speed along the forward axis now, m/s (negative reversing).
    float speed() const;
    Rigidbody* rigidbody() const;
    const std::vector<Ref<WheelCollider>>& wheels() const { return wheels_; }
    /// Steering angle of the front wheels now, degrees (negative left).
    float steerAngle() const { return steerAngle_; }
    /// The greatest steering angle at `speed` m/s, degrees: narrowed with speed, and (unless
    /// rawInputs) held to what steerLateralAccel allows.
    float steerReach(float speed) const;
    /// Front to rear axle, metres, as the wheels stand (2.6 when they give nothing sensible).
    float wheelbase() const { return wheelbase_; }
    /// Degrees between the vehicle's axis and its motion over the ground (0 below 2 m/s).
    float slipAngle() const;
    /// The rear tyres' grip factor of the last step (below 1 in a handbrake slide).
    float rearGrip() const { return rearGrip_; }

    /// Puts the vehicle upright at rest, a little above the reset pose if one is set, else a
    /// little above where it is, facing the same way.
    void resetVehicle();
    /// Where resetVehicle puts the vehicle from now on: world position (metres, where its origin
    /// stands on the road) and heading (degrees about the vertical).
    void setResetPose(vec3 positionWS, float headingDegrees);
    bool hasResetPose() const { return hasResetPose_; }

    void onEnable() override;
    void onDisable() override;
    void onPhysicsStep() override;
    static void describe(TypeBuilder<VehicleController>& t);

private:
    void findWheels();
    void drive(float dt);
    void steadySlide(Rigidbody& rb, float dt, bool held);
    std::vector<Ref<WheelCollider>> wheels_;
    std::vector<bool> front_;
    Ref<Rigidbody> rigidbody_;
    float steerAngle_ = 0.f;
    float wheelbase_ = 2.6f;
    float rearGrip_ = 1.f;
    bool sliding_ = false;     // a handbrake slide is on, or lining up after one
    float slideLetGo_ = 0.f;   // s since the handbrake was let go in it
    bool hasCourse_ = false;
    float lastCourse_ = 0.f;   // radians, the heading of the motion at the last step
    bool hasResetPose_ = false;
    vec3 resetPosition_{0.f};
    float resetHeading_ = 0.f;
};

}  // namespace kerb
