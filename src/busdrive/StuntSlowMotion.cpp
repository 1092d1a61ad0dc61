/*
 * Plays a timed slow-motion sequence for a ramp and can freeze the bus in place. A trigger contact
 * schedules comMoveStunt, which calls timescalehalf, which in turn schedules DistanceHandler and
 * stuntbreak. These steps mainly set flags, and onFrame does the continuous work from them:
 * turning car1com, lowering the time scale and moving the follow distance. Freezing is separate:
 * onPhysicsStep compares isstunt with m_pausedState and acts only when they differ.
 */
#include "busdrive/StuntSlowMotion.h"

#include "busdrive/BusObjects.h"
#include "busdrive/GameplayScript.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Camera.h"
#include "platform/vehicles/VehicleCameraController.h"

namespace kerb {


// The registered method names match the strings passed to invoke, so the two have to be changed
// together.
void StuntSlowMotion::describe(TypeBuilder<StuntSlowMotion>& t) {
    t.field("m_rigidbody", &StuntSlowMotion::m_rigidbody)
        .field("isstunt", &StuntSlowMotion::isstunt)
        .field("car1com", &StuntSlowMotion::car1com)
        .field("istimescale", &StuntSlowMotion::istimescale)
        .field("iscommove", &StuntSlowMotion::iscommove)
        .field("isdistance", &StuntSlowMotion::isdistance)
        .field("isdistancefar", &StuntSlowMotion::isdistancefar)
        .field("startingdistance", &StuntSlowMotion::startingdistance)
        .field("enddistance", &StuntSlowMotion::enddistance)
        .field("m_pausedState", &StuntSlowMotion::m_pausedState)
        .method("comMoveStunt", &StuntSlowMotion::comMoveStunt)
        .method("timescalehalf", &StuntSlowMotion::timescalehalf)
        .method("DistanceHandler", &StuntSlowMotion::DistanceHandler)
        .method("stuntbreak", &StuntSlowMotion::stuntbreak)
        .method("DisableWheelColliders", &StuntSlowMotion::DisableWheelColliders)
        .method("EnableWheelColliders", &StuntSlowMotion::EnableWheelColliders);
}

namespace {
// The follow distance lives on the main camera's kit controller.
VehicleCameraController* mainFollow() {
    Camera* cam = Camera::main();
    return cam ? cam->object().getComponent<VehicleCameraController>() : nullptr;
}
}  // namespace

// Looked up again on each enable, replacing whatever the field held.
void StuntSlowMotion::onEnable() { m_rigidbody = object().getComponent<Rigidbody>(); }

void StuntSlowMotion::setFollowVelocity(bool on) {
    if (auto* follow = world().findComponent<VehicleCameraController>()) follow->smoothFollow.followVelocity = on;
}

void StuntSlowMotion::setResetButton(bool on) {
    if (auto* hud = world().findComponent<GameplayScript>()) {
        if (on) bus::show(hud->resetbutton);
        else bus::hide(hud->resetbutton);
    }
}

void StuntSlowMotion::onZoneEnter(Collider& other) {
    if (!other.object().compareTag("stunt")) return;
    other.setEnabled(false);
    setResetButton(false);
    invoke("comMoveStunt", 0.4);
}

void StuntSlowMotion::comMoveStunt() {
    setFollowVelocity(false);
    iscommove = true;
    timescalehalf();
}

void StuntSlowMotion::timescalehalf() {
    isdistance = true;
    // The pull-back ends 0.1 s before the slow motion does, so the camera is already closing in
    // when stuntbreak runs.
    invoke("DistanceHandler", 0.9);
    istimescale = true;
    invoke("stuntbreak", 1.0);
}

void StuntSlowMotion::DistanceHandler() {
    isdistance = false;
    isdistancefar = true;
}

void StuntSlowMotion::stuntbreak() {
    Time::setTimeScale(1.f);
    // Cleared along with the scale change: while it is set, onFrame turns a scale of 1 back into
    // 0.2.
    istimescale = false;
    setFollowVelocity(true);
    setResetButton(true);
}

void StuntSlowMotion::onFrame() {
    const float dt = Time::delta();
    if (iscommove)
        if (Object* com = car1com.get()) {
            vec3 e = com->eulerAngles();
            e.y += kTurnRate * dt;
            com->setEulerAngles(e);
        }
    // Acts only on a scale of exactly 1, so a pause that set 0 is not overridden.
    if (istimescale && Time::timeScale() == 1.f) Time::setTimeScale(kSlowScale);
    VehicleCameraController* follow = mainFollow();
    if (!follow) return;
    // A reference, so the changes below go straight into the camera controller.
    float& d = follow->smoothFollow.distance;
    if (isdistance) {
        // At 10 m/s the way from 7 to 14 takes 0.7 s of game time. A step past the end is cut
        // back: 13.9 + 0.2 gives 14.1 and becomes 14.
        if (d < enddistance) d += kDistanceRate * dt;
        if (d > enddistance) d = enddistance;
    }
    if (isdistancefar) d -= kDistanceRate * dt;
    // The lower limit holds on every frame, with or without a stunt, and is also what stops the
    // closing-in.
    if (d < startingdistance) d = startingdistance;
}

void StuntSlowMotion::onPhysicsStep() {
    Rigidbody* rb = m_rigidbody.get();
    if (!rb) return;
    // m_pausedState records that the freeze was done, so the velocities are saved once and not
    // overwritten with those of the frozen body.
    if (isstunt && !m_pausedState) {
        m_velocity = rb->velocity();
        m_angularVelocity = rb->angularVelocity();
        m_pausedState = true;
        rb->setKinematic(true);
    } else if (!isstunt && m_pausedState) {
        // Has to come before the impulses, since a kinematic body does not respond to forces.
        // VelocityChange ignores mass, so the saved velocities are passed as they are.
        rb->setKinematic(false);
        rb->addForce(m_velocity, ForceMode::VelocityChange);
        rb->addTorque(m_angularVelocity, ForceMode::VelocityChange);
        m_pausedState = false;
    }
}

void StuntSlowMotion::setWheels(bool on) {
    for (WheelCollider* w : object().getComponentsInChildren<WheelCollider>()) w->setEnabled(on);
}

void StuntSlowMotion::DisableWheelColliders() { setWheels(false); }
void StuntSlowMotion::EnableWheelColliders() { setWheels(true); }

}  // namespace kerb
