#pragma once
// The autopilot: drives the player's vehicle along the active route for demos and tests, through
// the same pedal and wheel inputs the on-screen controls set, so everything downstream (the
// driving input, the kit, the physics) runs exactly as for a player.
//
// It knows the route only through generic scene data: the active objects tagged "CheckPoint"
// (nearest first), else the active "Finish" volume, else the active "EndPoint"; and the
// AutopilotHint components that lead to them. The path to a target is the hint's waypoints
// (straight to the target without one), with its corners rounded off; the speed is planned
// back from the corners, the hint speeds and the target, and it gives way to moving vehicles
// whose course meets its own. A vehicle that stops against something backs off and tries again;
// one that lies on its side or stays stuck is reset by the kit (ResetCar), which puts it upright
// where it is.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace kerb {

class Rigidbody;
class VehicleController;
class VehicleStandardInput;

/// How the autopilot drives; the defaults suit the kit's default hatchback.
struct AutopilotTuning {
    float cruiseSpeed = 24.f;       // m/s on open road
    float lateralAccel = 6.5f;      // m/s² planned in corners (tyres hold about 14)
    float brakeDecel = 5.5f;        // m/s² planned when slowing for a corner or a target
    float maxFilletRadius = 30.f;   // m: corners are rounded with arcs up to this radius
    float lookaheadMin = 5.f;       // m: the steering aims this far along the path at rest...
    float lookaheadPerSpeed = 0.45f;  // ... plus this many metres per m/s
    float lookaheadMax = 20.f;      // m
    float speedGain = 0.45f;        // pedal per m/s of speed error
    float maxBrake = 0.6f;          // brake pedal at most: full brakes at speed can spin the car
    float obstacleGap = 6.f;        // m kept to a vehicle ahead
    float trafficRange = 90.f;      // m: moving vehicles nearer than this are watched
    float trafficHorizon = 3.f;     // s ahead that courses are projected
    float trafficClearance = 4.6f;  // m between centres: passing closer than this is a conflict
    float trafficMinMass = 400.f;   // kg: lighter loose bodies (cones) are driven through
    float stuckSpeed = 1.f;         // m/s: slower than this while driving counts toward stuck
    float stuckTime = 2.f;          // s before backing off
    float reverseTime = 1.6f;       // s of backing off
    float flippedTime = 1.2f;       // s on its side before a reset
    int backOffsBeforeReset = 3;    // failed back-offs in a row before a reset
};

/// A game's own goals for the autopilot (bays to park in, say), asked before the route tags.
class AutopilotGoals {
public:
    virtual ~AutopilotGoals() = default;
    /// Every frame while the autopilot is on, paused or not: press what a player would press.
    virtual void beforeDrive() {}
    /// The object to drive to now; nullptr leaves it to the route tags.
    virtual Object* target(const vec3& fromWS) = 0;
    /// True when the vehicle is to stop at `target` rather than drive through it.
    virtual bool stopAt(const Object& target) const = 0;
};

class Autopilot {
public:
    static Autopilot& get();

    AutopilotTuning tuning;

    /// Switches the autopilot on (it drives from the next frame) or off (it lets go of the pedals
    /// and the wheel once). It stays on across scene changes.
    void setOn(bool on);
    bool on() const { return on_; }
    /// Installs the game's goals (nullptr for none); they outlive the autopilot's use of them.
    void setGoals(AutopilotGoals* goals) { goals_ = goals; }

    enum class Mode { Idle, Driving, BackingOff, Finished };
    struct Status {
        Mode mode = Mode::Idle;
        std::string target;        // path of the object driven to; empty for none
        int checkpointsPassed = 0; // since the autopilot took the vehicle
        int backOffs = 0;          // times it backed off something
        int resets = 0;            // times it asked the kit for a reset
        float targetSpeed = 0.f;   // m/s planned now
        float elapsed = 0.f;       // scaled seconds since it took the vehicle
    };
    const Status& status() const { return status_; }
    static const char* modeName(Mode m);

    /// The vehicle the autopilot drives when on: the selected vehicle of the first active
    /// manager, else the first active vehicle controller; nullptr for none.
    static VehicleController* playerVehicle();

    /// The path now being followed, world space (tests and debugging).
    const std::vector<vec3>& path() const { return path_; }

    /// Sets the driven vehicle's inputs for this frame (the engine calls it before the steps).
    void drive();
    /// A fresh run: off, and nothing remembered.
    void reset();

private:
    struct PathPoint {
        vec3 pos;
        float speedLimit;     // m/s when passing the point
        float radius = 0.f;   // largest corner arc here, metres; 0: the tuning's
        float onward = 0.f;   // m/s on the stretch from here to the next point
    };
    void drive(VehicleController& v, VehicleStandardInput* in, float dt);
    Object* findTarget(const vec3& from) const;
    void planPath(VehicleController& v, Object& target);
    float plannedSpeed(size_t segment, float along) const;
    float trafficSpeed(VehicleController& v, const vec3& pos, const vec3& fwd, float dt);
    void send(VehicleController& v, VehicleStandardInput* in, float race, float steer, float handbrake = 0.f);
    void letGo();
    void forget();
    VehicleStandardInput* inputOf(VehicleController* v);
    const std::vector<Rigidbody*>& otherBodies(const Rigidbody* own);

    bool on_ = false;
    AutopilotGoals* goals_ = nullptr;
    bool stopAtTarget_ = false;
    Status status_;
    Ref<VehicleController> vehicle_;
    ObjectRef target_;
    std::string targetTag_;
    std::vector<PathPoint> points_;
    std::vector<vec3> path_;
    size_t segment_ = 0;  // points_[segment_] -> points_[segment_ + 1] is being driven
    float stuckFor_ = 0.f;
    float reverseFor_ = 0.f;
    float flippedFor_ = 0.f;
    float reverseSteer_ = 0.f;
    int failedBackOffs_ = 0;
    vec3 backOffFrom_{0.f};
    float lastRace_ = 0.f;
    struct Seen {
        vec3 pos;
        vec3 vel;
        uint64_t seen;
        bool yielding;  // given way to it, until it is past
    };
    std::unordered_map<uint64_t, Seen> others_;  // by rigid body handle
    uint64_t tick_ = 0;
    // Held for the driven vehicle; refreshed when the scene's lists of them change.
    Ref<VehicleStandardInput> input_;
    uint64_t inputsVersion_ = ~0ull;
    std::vector<Rigidbody*> bodies_;
    uint64_t bodiesVersion_ = ~0ull;
    const Rigidbody* bodiesOwner_ = nullptr;
    float wheelbase_ = 0.f;  // metres, measured when the vehicle is taken
};

}  // namespace kerb
