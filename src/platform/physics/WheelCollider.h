#pragma once
// A wheel of a rigid body: a suspension ray cast down from the object's position (plus center),
// a spring and damper, and tyre grip. The rigid body above it carries the wheel; whoever drives
// it (the vehicle kit) sets motorTorque, brakeTorque and steerAngle before each step. Disabling
// the component takes the wheel off the body.
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace kerb {

class WheelCollider : public Collider {
public:
    // Set up.
    float radius = 0.35f;              // metres
    float suspensionDistance = 0.3f;   // spring length at rest, metres; it travels as far again
    float suspensionSpring = 35000.f;  // N/m
    float suspensionDamper = 4500.f;   // N·s/m
    float friction = 1.5f;             // tyre grip: the force the wheel holds per newton of load
    float rollInfluence = 0.1f;        // 0 to 1: how much side forces roll the body over
    ObjectRef visual;                  // optional wheel model, posed after each step

    // Driving, set before each step.
    float motorTorque = 0.f;  // N·m about the axle, positive drives forward
    float brakeTorque = 0.f;  // N·m, never negative
    float steerAngle = 0.f;   // degrees about the body's up axis, positive turns right
    float gripFactor = 1.f;   // multiplies friction for this step (handbrake slides)
    bool locked = false;      // this step the wheel does not turn: it slides (a pulled handbrake)

    // Read back after each step.
    bool isGrounded() const { return grounded_; }
    vec3 contactPoint() const { return contactPoint_; }    // world space
    vec3 contactNormal() const { return contactNormal_; }  // world space
    /// Spring length now, metres.
    float suspensionLength() const { return suspensionLength_; }
    /// Revolutions per minute, positive rolling forward.
    float rpm() const { return rpm_; }

    std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) override;
    Bounds localBounds() const override { return {center, vec3(radius)}; }
    bool isWheel() const override { return true; }
    static void describe(TypeBuilder<WheelCollider>& t);

    // Written by the physics world.
    void setReadback(bool grounded, vec3 point, vec3 normal, float length, float rpm) {
        grounded_ = grounded;
        contactPoint_ = point;
        contactNormal_ = normal;
        suspensionLength_ = length;
        rpm_ = rpm;
    }

private:
    bool grounded_ = false;
    vec3 contactPoint_{0.f}, contactNormal_{0.f, 1.f, 0.f};
    float suspensionLength_ = 0.f;
    float rpm_ = 0.f;
};

}  // namespace kerb
