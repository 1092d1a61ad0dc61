/*
 * Turns driver inputs into wheel torques, steering angles and grip on each physics step.
 * onPhysicsStep() lets the extension act, samples the forward speed and calls drive(), which works
 * out the steering, the forces and the rear grip, has steadySlide() correct the body's yaw rate,
 * and then writes to every live wheel. pedalsFor() is a separate rule whose state the caller
 * keeps; it turns two pedals into the throttle and brake values that drive() reads from the input
 * fields. wheels_ and front_ are parallel lists built by findWheels(), and must be rebuilt
 * together.
 */
#include "platform/vehicles/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicles/VehicleKit.h"

namespace kerb {

namespace {
// Constant initialisation makes this null before any dynamic initialiser runs. Only the pointer is
// stored, so an extension has to stay alive until another pointer or null is set.
constinit VehicleKitExtension* gExtension = nullptr;
}  // namespace

VehicleKitExtension* vehicleKit::extension() { return gExtension; }
void vehicleKit::setExtension(VehicleKitExtension* ext) { gExtension = ext; }

void VehicleTuning::describe(StructBuilder<VehicleTuning>& s) {
    s.field("maxDriveForce", &VehicleTuning::maxDriveForce)
        .field("maxPower", &VehicleTuning::maxPower)
        .field("maxForwardSpeed", &VehicleTuning::maxForwardSpeed)
        .field("maxReverseSpeed", &VehicleTuning::maxReverseSpeed)
        .field("reverseForceFactor", &VehicleTuning::reverseForceFactor)
        .field("brakeForce", &VehicleTuning::brakeForce)
        .field("handbrakeForce", &VehicleTuning::handbrakeForce)
        .field("handbrakeGrip", &VehicleTuning::handbrakeGrip)
        .field("slideYawRate", &VehicleTuning::slideYawRate)
        .field("slideMaxSlip", &VehicleTuning::slideMaxSlip)
        .field("gripRecoveryTime", &VehicleTuning::gripRecoveryTime)
        .field("slideStraightenTime", &VehicleTuning::slideStraightenTime)
        .field("maxSteerAngle", &VehicleTuning::maxSteerAngle)
        .field("highSpeedSteerAngle", &VehicleTuning::highSpeedSteerAngle)
        .field("steerFadeSpeed", &VehicleTuning::steerFadeSpeed)
        .field("steerRate", &VehicleTuning::steerRate)
        .field("steerLateralAccel", &VehicleTuning::steerLateralAccel)
        .field("rollingResistance", &VehicleTuning::rollingResistance)
        .field("engineBraking", &VehicleTuning::engineBraking)
        .field("engineBrakingSpeed", &VehicleTuning::engineBrakingSpeed)
        .field("aeroDrag", &VehicleTuning::aeroDrag)
        .field("drive", &VehicleTuning::drive)
        .field("continuousForwardAndReverse", &VehicleTuning::continuousForwardAndReverse)
        .field("reverseSwitchSpeed", &VehicleTuning::reverseSwitchSpeed)
        .field("reverseDelay", &VehicleTuning::reverseDelay)
        .field("resetLift", &VehicleTuning::resetLift);
}

// state.reversing says which pedal drives; the other one brakes. Moving forward at 10 m/s with
// reverse pressed gives {0, 1}. Once the speed is under 0.5 m/s the wait begins, and with a
// reverseDelay of 0.25 s and steps of 0.02 s the 13th waiting step flips the direction and gives
// {-1, 0}. Call it once per step, since each call can advance the wait.
Pedals pedalsFor(float forward, float reverse, float forwardSpeed, const VehicleTuning& tuning, PedalState& state,
                 float dt, bool raw) {
    forward = std::clamp(forward, 0.f, 1.f);
    reverse = std::clamp(reverse, 0.f, 1.f);
    const float stopped = std::max(tuning.reverseSwitchSpeed, 0.f);
    bool& reversing = state.reversing;
    if (tuning.continuousForwardAndReverse) {
        // Each pedal brakes against the motion and drives once the vehicle has stopped; after
        // braking to a stop it first holds the vehicle there for reverseDelay.
        const float other = reversing ? forward : reverse;    // the pedal that turns the drive about
        // Measured along the current drive direction, so one set of comparisons serves both ways:
        // reversing at -4 m/s gives along = 4.
        const float along = reversing ? -forwardSpeed : forwardSpeed;  // speed the current way
        bool turn = false;
        if (other <= 0.f) {
            // Letting go of the pedal forgets that it braked, so the next press at rest skips the
            // wait.
            state.braked = false;
        } else if (along >= stopped) {
            state.braked = true;
        } else if (along <= -stopped || !state.braked || raw) {
            turn = true;  // already rolling that way, or pressed at rest
        } else {
            state.stillFor += std::max(dt, 0.f);
            turn = state.stillFor >= tuning.reverseDelay;
        }
        // The wait has to be one unbroken stretch near rest: being pushed back up to speed starts
        // it again from zero.
        if (!state.braked || along >= stopped) state.stillFor = 0.f;
        if (turn) {
            reversing = !reversing;
            state.braked = false;
            state.stillFor = 0.f;
        }
    } else {
        // Here reverse engages only near rest with forward fully released, while any forward press
        // leaves it at once, whatever the speed.
        if (!reversing && reverse > 0.f && forward == 0.f && std::fabs(forwardSpeed) < stopped) reversing = true;
        if (reversing && forward > 0.f) reversing = false;
    }
    // In reverse the pedals swap roles: the reverse pedal becomes negative throttle and the
    // forward pedal the brake.
    if (reversing) return {-reverse, forward};
    return {forward, reverse};
}

float VehicleController::speed() const {
    Rigidbody* rb = rigidbody();
    return rb ? glm::dot(rb->velocity(), object().forward()) : 0.f;
}

// Falls back to a lookup when the cached reference is empty, as it is before findWheels() has run.
// The result of the lookup is not cached here.
Rigidbody* VehicleController::rigidbody() const {
    if (Rigidbody* rb = rigidbody_.get()) return rb;
    return object().getComponent<Rigidbody>();
}

// Sorts wheels into front and rear by comparing each one's place along the vehicle with the mean.
// Wheels at z = 1.3, 1.3, -1.3 and -1.3 have mean 0, so the first two are front and the wheelbase
// is 2.6 m.
void VehicleController::findWheels() {
    rigidbody_ = object().getComponent<Rigidbody>();
    wheels_.clear();
    front_.clear();
    const auto found = object().getComponentsInChildren<WheelCollider>(true);
    float meanZ = 0.f;
    std::vector<float> z;
    for (WheelCollider* w : found) {
        // Measured in the vehicle's own space, so the split doesn't depend on which way the
        // vehicle faces or how wheel objects are nested.
        z.push_back(object().inverseTransformPoint(w->object().transformPoint(w->center)).z);
        meanZ += z.back();
    }
    if (!found.empty()) meanZ /= static_cast<float>(found.size());
    float front = 0.f, rear = 0.f;
    int fronts = 0, rears = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        wheels_.emplace_back(found[i]);
        // A lone wheel equals the mean and would otherwise count as rear, leaving nothing to
        // steer.
        front_.push_back(found.size() == 1 || z[i] > meanZ);
        if (front_.back()) {
            front += z[i];
            ++fronts;
        } else {
            rear += z[i];
            ++rears;
        }
    }
    // With only one axle found this is 0, which falls outside the accepted range and selects the
    // default below.
    const float wb = fronts && rears ? front / static_cast<float>(fronts) - rear / static_cast<float>(rears) : 0.f;
    wheelbase_ = wb > 0.5f && wb < 20.f ? wb : 2.6f;
}

// Works on the horizontal directions only and gives 0 to 90 degrees without a sign. The early
// return covers motion too slow to have a steady direction and a vehicle pointing almost straight
// up or down, where normalising would break down.
float VehicleController::slipAngle() const {
    Rigidbody* rb = rigidbody();
    if (!rb) return 0.f;
    const vec3 vel = rb->velocity();
    const vec3 ground(vel.x, 0.f, vel.z);
    const vec3 fwd = object().forward();
    const vec3 axis(fwd.x, 0.f, fwd.z);
    if (glm::length(ground) < 2.f || glm::length(axis) < 1e-3f) return 0.f;
    // Against the axis either way: reversing straight is no slide.
    const float c = std::fabs(glm::dot(glm::normalize(ground), glm::normalize(axis)));
    // Rounding can push the dot product of two unit vectors just above 1, where acos gives NaN.
    return glm::degrees(std::acos(std::min(c, 1.f)));
}

float VehicleController::steerReach(float speed) const {
    const float av = std::fabs(speed);
    const float fade = std::clamp(tuning.steerFadeSpeed > 0.f ? av / tuning.steerFadeSpeed : 1.f, 0.f, 1.f);
    float reach = tuning.maxSteerAngle + (tuning.highSpeedSteerAngle - tuning.maxSteerAngle) * fade;
    // The speed check also keeps the division by av * av away from zero.
    if (!rawInputs && tuning.steerLateralAccel > 0.f && av > 0.1f) {
        // A turn of radius wheelbase / tan(angle) at this speed pulls v² / radius sideways.
        const float grip = std::atan(wheelbase_ * tuning.steerLateralAccel / (av * av));
        reach = std::min(reach, glm::degrees(grip));
    }
    return std::max(reach, 0.f);
}

void VehicleController::onEnable() { findWheels(); }

void VehicleController::onDisable() {
    // A switched-off vehicle rolls to a stop rather than driving on by itself.
    rearGrip_ = 1.f;
    // No further steps write to the wheels while this is disabled, so the values of the last step
    // have to be cleared here.
    for (auto& wr : wheels_)
        if (WheelCollider* w = wr.get()) {
            w->motorTorque = 0.f;
            w->steerAngle = 0.f;
            w->gripFactor = 1.f;
            w->brakeTorque = 0.f;
            w->locked = false;
        }
}

// Only stores the pose; the vehicle moves when resetVehicle() is called.
void VehicleController::setResetPose(vec3 positionWS, float headingDegrees) {
    hasResetPose_ = true;
    resetPosition_ = positionWS;
    resetHeading_ = headingDegrees;
}

// Keeps only the yaw, so a vehicle lying on its roof comes back upright. Both velocities are
// cleared, or the old motion would carry on from the new place.
void VehicleController::resetVehicle() {
    Rigidbody* rb = rigidbody();
    const float yaw = hasResetPose_ ? resetHeading_ : object().eulerAngles().y;
    const vec3 at = hasResetPose_ ? resetPosition_ : object().position();
    object().setPosition(at + vec3(0.f, tuning.resetLift, 0.f));
    object().setEulerAngles({0.f, yaw, 0.f});
    steerAngle_ = 0.f;
    rearGrip_ = 1.f;
    // Dropping the remembered course keeps the next slide step from reading the change of pose as
    // a sudden turn.
    sliding_ = hasCourse_ = false;
    if (rb) {
        rb->setVelocity(vec3(0.f));
        rb->setAngularVelocity(vec3(0.f));
    }
}

// The extension runs first, so inputs or tuning it changes on the controller count in this same
// step. currentSpeed must be refreshed before drive(), which reads it rather than measuring again.
void VehicleController::onPhysicsStep() {
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->beforeVehicleStep(*this);
    currentSpeed = speed();
    drive(Time::fixedDelta());
}

// With default tuning, a weight of 12000 N, 12.5 m/s and a quarter throttle, off is 0.5 and share
// is 0.1 + 0.15 * 0.5 = 0.175, which gives 1050 N.
float coastingForce(const VehicleTuning& tuning, float weight, float speed, float throttle) {
    const float off = std::clamp(1.f - 2.f * std::fabs(throttle), 0.f, 1.f);
    if (off == 0.f) return 0.f;
    const float reach = tuning.engineBrakingSpeed > 0.f ? std::clamp(speed / tuning.engineBrakingSpeed, 0.f, 1.f) : 1.f;
    const float share = std::max(tuning.rollingResistance, 0.f) + std::max(tuning.engineBraking, 0.f) * reach;
    return off * share * weight;
}

void VehicleController::drive(float dt) {
    Rigidbody* rb = rigidbody();
    if (!rb) return;
    // One dead reference triggers a full rescan, after which the loops below use the fresh lists.
    // A wheel added while the others live isn't noticed until the component is next enabled.
    for (const auto& w : wheels_)
        if (!w.get()) {
            findWheels();
            break;
        }
    const float v = currentSpeed;
    const float av = std::fabs(v);

    // Steering: the reach of the wheels narrows with speed, and they turn at a finite rate.
    const float reach = steerReach(av);
    const float wanted = std::clamp(steerInput, -1.f, 1.f) * reach;
    steerAngle_ = moveTowards(steerAngle_, wanted, std::max(tuning.steerRate, 0.f) * dt);
    // As the vehicle gains speed the reach can shrink faster than steerRate turns the wheels back,
    // so the angle is held to the limit again.
    steerAngle_ = std::clamp(steerAngle_, -reach, reach);

    // Drive force: constant up to the power limit, none beyond the top speed.
    const float throttle = std::clamp(throttleInput, -1.f, 1.f);
    // With the defaults the full 6000 N lasts up to about 16.7 m/s; at 25 m/s the power limit
    // leaves 100000 / 25 = 4000 N. The floor of 1 m/s avoids dividing by zero at rest.
    float force = 0.f;
    if (throttle > 0.f && v < tuning.maxForwardSpeed)
        force = throttle * std::min(tuning.maxDriveForce, tuning.maxPower / std::max(av, 1.f));
    else if (throttle < 0.f && v > -tuning.maxReverseSpeed)
        force = throttle * tuning.maxDriveForce * tuning.reverseForceFactor;

    // Counted before any wheel is written, because each wheel's share of the force depends on the
    // totals.
    int driven = 0, rear = 0, count = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        if (!wheels_[i].get()) continue;
        ++count;
        const bool isFront = front_[i];
        if (!isFront) ++rear;
        // For Rear drive the inner comparison is false, so it matches the wheels that are not
        // front; for Front drive it matches the front ones.
        if (tuning.drive == DriveType::All || (tuning.drive == DriveType::Front) == isFront) ++driven;
    }
    if (count == 0) return;
    const float weight = rb->mass * glm::length(Physics::gravity());
    const float brake = std::clamp(brakeInput, 0.f, 1.f) * tuning.brakeForce;
    const float handbrake = std::clamp(handbrakeInput, 0.f, 1.f);
    const float rolling = coastingForce(tuning, weight, av, throttle);
    // Handbrake: the rear grip drops while the lever is held and, let go, comes back over
    // gripRecoveryTime (at once it would snap the car straight, or over).
    const float grip = 1.f + (std::clamp(tuning.handbrakeGrip, 0.f, 1.f) - 1.f) * handbrake;
    // Grip falls at once but recovers at a rate set for the whole 0 to 1 range, so going from 0.5
    // back to 1 takes half of gripRecoveryTime.
    rearGrip_ = grip <= rearGrip_ ? grip : moveTowards(rearGrip_, grip, dt / std::max(tuning.gripRecoveryTime, 1e-3f));
    steadySlide(*rb, dt, handbrake > 0.5f);
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider* w = wheels_[i].get();
        if (!w) continue;
        const bool isFront = front_[i];
        const bool isDriven = tuning.drive == DriveType::All || (tuning.drive == DriveType::Front) == isFront;
        w->steerAngle = isFront ? steerAngle_ : 0.f;
        // A force at the tread times the radius is the axle torque: 6000 N over two driven wheels
        // of 0.3 m is 900 N·m each.
        w->motorTorque = isDriven && driven > 0 ? force / static_cast<float>(driven) * w->radius : 0.f;
        float brakeN = (brake + rolling) / static_cast<float>(count);
        w->gripFactor = 1.f;
        w->locked = false;
        // The handbrake works on the rear wheels, or on the front when there is no rear, as with a
        // single wheel. The max() below then keeps the divisor from being zero.
        if (!isFront || rear == 0) {
            brakeN += handbrake * tuning.handbrakeForce / static_cast<float>(std::max(rear, 1));
            w->gripFactor = rearGrip_;
            w->locked = handbrake > 0.5f;
        }
        w->brakeTorque = brakeN * w->radius;
    }

    // Grows with the square of the speed and opposes the whole velocity, sideways motion included:
    // 0.4 at 30 m/s is 360 N.
    if (tuning.aeroDrag > 0.f) {
        const vec3 vel = rb->velocity();
        rb->addForce(-vel * glm::length(vel) * tuning.aeroDrag);
    }
}

namespace {
// Brings a difference of angles into -pi to pi, so a course passing from 179 to -179 degrees reads
// as a turn of 2, not -358.
float wrapRadians(float a) { return std::remainder(a, 2.f * glm::pi<float>()); }
}  // namespace

// Shapes a handbrake slide by overwriting the body's yaw rate. While held, the rate is capped and
// the slip angle stops widening at slideMaxSlip; after release, the nose is steered back to the
// course until the slide ends.
void VehicleController::steadySlide(Rigidbody& rb, float dt, bool held) {
    if (held) {
        sliding_ = true;
        slideLetGo_ = 0.f;
    } else if (sliding_) {
        slideLetGo_ += dt;
    }
    const vec3 vel = rb.velocity();
    const vec3 fwd = object().forward();
    const float ground = std::sqrt(vel.x * vel.x + vel.z * vel.z);
    // Too slow or rolling backwards, the course says little about a slide, so the yaw is left
    // alone. With the handbrake still held, sliding_ stays set and the control resumes once the
    // motion allows it.
    if (!sliding_ || tuning.slideYawRate <= 0.f || dt <= 0.f || ground < 3.f || glm::dot(vel, fwd) <= 0.f) {
        if (!held) sliding_ = false;
        hasCourse_ = false;
        return;
    }
    const float course = std::atan2(vel.x, vel.z);
    // The first step of a slide has no earlier course to compare with, so its rate is taken as 0.
    const float courseRate = hasCourse_ ? wrapRadians(course - lastCourse_) / dt : 0.f;
    lastCourse_ = course;
    hasCourse_ = true;
    const float slip = wrapRadians(std::atan2(fwd.x, fwd.z) - course);  // positive: nose right of the course
    const vec3 spin = rb.angularVelocity();
    float yaw = spin.y;
    if (held) {
        // The cap applies to either direction of spin. The slip limit further down acts only when
        // the yaw would widen the angle, so the driver can still bring the nose back.
        const float cap = glm::radians(tuning.slideYawRate);
        yaw = std::clamp(yaw, -cap, cap);
        // At the widest angle the tail swings no further: the car slides on along its course.
        if (tuning.slideMaxSlip > 0.f && std::fabs(slip) >= glm::radians(tuning.slideMaxSlip) && (yaw - courseRate) * slip > 0.f)
            yaw = courseRate;
    } else {
        // Let go: the nose comes back in line with the course.
        const float want = courseRate - slip / std::max(tuning.slideStraightenTime, 0.05f);
        // Closes a share of the gap per step, 20% at 0.02 s, so the correction comes in smoothly
        // rather than as a jerk.
        yaw += (want - yaw) * std::min(1.f, dt / 0.1f);
        // Ends within 3 degrees of the course, or after 1.5 s so that a slide that never lines up
        // can't keep steering the body.
        if (std::fabs(slip) < glm::radians(3.f) || slideLetGo_ > 1.5f) sliding_ = false;
    }
    // Pitch and roll rates pass through unchanged, and nothing is written when the yaw was left as
    // it was.
    if (yaw != spin.y) rb.setAngularVelocity({spin.x, yaw, spin.z});
}

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
    t.field("tuning", &VehicleController::tuning)
        .field("steerInput", &VehicleController::steerInput)
        .field("throttleInput", &VehicleController::throttleInput)
        .field("brakeInput", &VehicleController::brakeInput)
        .field("handbrakeInput", &VehicleController::handbrakeInput)
        .field("currentSpeed", &VehicleController::currentSpeed)
        .field("rawInputs", &VehicleController::rawInputs)
        .method("ResetVehicle", &VehicleController::resetVehicle);
}

}  // namespace kerb
