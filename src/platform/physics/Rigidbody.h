#pragma once
// A simulated body. Its colliders are the ones on its object and on children (down to the next
// Rigidbody). The physics world moves the object after every step; moving the object from code
// teleports the body. A kinematic body is frozen where it is (or moved only by code) and pushes
// dynamic bodies without being pushed back.
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace kerb {

enum class ForceMode {
    Force = 0,          // newtons, over the next step, scaled by 1/mass
    Acceleration = 1,   // m/s², over the next step, whatever the mass
    Impulse = 2,        // newton-seconds, at once, scaled by 1/mass
    VelocityChange = 3  // m/s, at once, whatever the mass
};

enum class CollisionDetection {
    Discrete = 0,   // cheapest: fine for anything that moves less than its size per step
    Continuous = 1  // sweeps fast motion so thin walls cannot be skipped over
};

struct PhysicsBody;

class Rigidbody : public Component {
public:
    // Fields read at every step: writing them directly takes effect before the next one.
    float mass = 1.f;          // kg
    float drag = 0.f;          // linear damping, fraction of velocity lost per second
    float angularDrag = 0.05f; // angular damping, fraction per second
    bool useGravity = true;
    bool isKinematic = false;
    CollisionDetection collisionDetection = CollisionDetection::Discrete;
    /// Centre of mass in the object's local frame (metres); low values keep vehicles upright.
    vec3 centerOfMass{0.f};

    /// World-space velocity of the centre of mass (m/s); zero while kinematic.
    vec3 velocity() const;
    void setVelocity(vec3 worldVelocity);
    /// World-space angular velocity (radians per second).
    vec3 angularVelocity() const;
    void setAngularVelocity(vec3 worldRadPerSec);
    /// Velocity of a world-space point carried by the body (m/s).
    vec3 pointVelocity(vec3 worldPoint) const;

    /// Freezes (true) or releases (false) the body. Freezing keeps it exactly where it is and
    /// stops it; released, it starts from rest and gravity and contacts act on it again.
    void setKinematic(bool on);

    /// A world-space force at the centre of mass.
    void addForce(vec3 force, ForceMode mode = ForceMode::Force);
    /// A force in the body's local frame (x right, y up, z forward).
    void addRelativeForce(vec3 localForce, ForceMode mode = ForceMode::Force);
    /// A world-space force applied at a world-space point (adds torque).
    void addForceAtPosition(vec3 force, vec3 worldPoint, ForceMode mode = ForceMode::Force);
    /// A world-space torque (N·m for Force; rad/s² for Acceleration; ...).
    void addTorque(vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(vec3 localTorque, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(TypeBuilder<Rigidbody>& t);

    // ---- used by the physics world ----
    PhysicsBody* body() const { return body_; }
    void attachBody(PhysicsBody* b);
    /// Brings the Bullet body in line with the fields (mass, drag, gravity, kinematic flag).
    void applySettings() const;

private:
    friend struct PhysicsBody;
    void queueForce(vec3 force, vec3 torque);
    PhysicsBody* body_ = nullptr;
    // Held until the Bullet body exists (a body is built before the next step).
    vec3 pendingVelocity_{0.f}, pendingAngular_{0.f};
    vec3 pendingForce_{0.f}, pendingTorque_{0.f};
};

}  // namespace kerb
