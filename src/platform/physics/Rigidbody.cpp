/*
 * Passes velocities, forces and torques on to a Bullet body that may not exist yet when the calls
 * arrive. Until it does, setters and forces collect in the pending fields, which attachBody hands
 * to the new body and then clears. Calls that need the body fetch it through live(), which pushes
 * the public fields into Bullet first, so a mass changed just before a force already counts for
 * that force. While isKinematic is set, velocities read as zero and the setters, forces and
 * torques do nothing.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

namespace {
// The Bullet body once it exists, with the fields applied; nullptr before the first sync.
btRigidBody* live(const Rigidbody& rb) {
    PhysicsBody* b = rb.body();
    // A PhysicsBody can be attached while its Bullet body is still unset, so both are tested.
    if (!b || !b->bt) return nullptr;
    rb.applySettings();
    return b->bt.get();
}
}  // namespace

void Rigidbody::applySettings() const {
    if (body_) PhysicsWorld::get().applyRigidSettings(*body_);
}

vec3 Rigidbody::velocity() const {
    if (isKinematic) return vec3(0.f);
    if (btRigidBody* b = live(*this)) return fromBt(b->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::setVelocity(vec3 v) {
    if (isKinematic) return;
    if (btRigidBody* b = live(*this)) {
        b->setLinearVelocity(toBt(v));
        // Bullet does not integrate a sleeping body, so without the wake-up the new velocity would
        // not move it.
        b->activate(true);
    } else {
        pendingVelocity_ = v;
    }
}

vec3 Rigidbody::angularVelocity() const {
    if (isKinematic) return vec3(0.f);
    if (btRigidBody* b = live(*this)) return fromBt(b->getAngularVelocity());
    return pendingAngular_;
}

void Rigidbody::setAngularVelocity(vec3 w) {
    if (isKinematic) return;
    if (btRigidBody* b = live(*this)) {
        b->setAngularVelocity(toBt(w));
        b->activate(true);
    } else {
        pendingAngular_ = w;
    }
}

vec3 Rigidbody::pointVelocity(vec3 worldPoint) const {
    if (isKinematic) return vec3(0.f);
    // Despite its name, Bullet's call takes an offset along world axes from the centre of mass and
    // returns v + w × offset. With v zero, w = (0, 2, 0) and offset (3, 0, 0) it gives (0, 0, -6).
    if (btRigidBody* b = live(*this)) return fromBt(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
    return pendingVelocity_;
}

void Rigidbody::setKinematic(bool on) {
    // The flag goes first because applySettings works from the fields.
    isKinematic = on;
    applySettings();
}

void Rigidbody::queueForce(vec3 force, vec3 torque) {
    pendingForce_ += force;
    pendingTorque_ += torque;
}

void Rigidbody::addForce(vec3 f, ForceMode mode) {
    if (isKinematic) return;
    // The floor keeps the impulse division below finite for a zero or negative mass.
    const float m = mass > 0.001f ? mass : 0.001f;
    btRigidBody* b = live(*this);
    if (!b) {
        switch (mode) {
            case ForceMode::Force: queueForce(f, vec3(0.f)); break;
            // Queued as a force, so it is multiplied by the mass that the step divides out again.
            case ForceMode::Acceleration: queueForce(f * m, vec3(0.f)); break;
            case ForceMode::Impulse: pendingVelocity_ += f / m; break;
            case ForceMode::VelocityChange: pendingVelocity_ += f; break;
        }
        return;
    }
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(f)); break;
        // Dividing by the inverse mass multiplies by the mass: at 2 kg, 3 m/s² becomes 3 / 0.5 = 6
        // N.
        case ForceMode::Acceleration: b->applyCentralForce(toBt(f) / b->getInvMass()); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + toBt(f)); break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeForce(vec3 localForce, ForceMode mode) { addForce(object().rotation() * localForce, mode); }

void Rigidbody::addForceAtPosition(vec3 f, vec3 worldPoint, ForceMode mode) {
    if (isKinematic) return;
    btRigidBody* b = live(*this);
    if (!b) {
        addForce(f, mode);
        return;
    }
    const btVector3 rel = toBt(worldPoint) - b->getCenterOfMassPosition();
    // The mass as Bullet holds it; it turns the mass-independent modes into the force or impulse
    // that gives the centre of mass the asked change.
    const btScalar m = 1.f / b->getInvMass();
    switch (mode) {
        case ForceMode::Force: b->applyForce(toBt(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(toBt(f) * m, rel); break;
        case ForceMode::Impulse: b->applyImpulse(toBt(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(toBt(f) * m, rel); break;
    }
    b->activate(true);
}

void Rigidbody::addTorque(vec3 t, ForceMode mode) {
    if (isKinematic) return;
    btRigidBody* b = live(*this);
    if (!b) {
        if (mode == ForceMode::VelocityChange)
            pendingAngular_ += t;
        else if (mode == ForceMode::Force)
            queueForce(vec3(0.f), t);
        return;
    }
    switch (mode) {
        case ForceMode::Force: b->applyTorque(toBt(t)); break;
        // Inverting the inverse inertia gives the world inertia tensor, which turns an angular
        // acceleration into the torque that causes it.
        case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * toBt(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(toBt(t)); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + toBt(t)); break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeTorque(vec3 localTorque, ForceMode mode) { addTorque(object().rotation() * localTorque, mode); }

bool Rigidbody::isSleeping() const {
    btRigidBody* b = live(*this);
    return b && !isKinematic && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = live(*this)) b->activate(true);
}

void Rigidbody::attachBody(PhysicsBody* b) {
    body_ = b;
    if (!b || !b->bt || isKinematic) {
        // Detaching drops queued forces but keeps pending velocities; a kinematic body, or one
        // without its Bullet body, keeps everything queued.
        if (!b) pendingForce_ = pendingTorque_ = vec3(0.f);
        return;
    }
    btRigidBody& bt = *b->bt;
    // Zero means nothing was asked for, so the body's own velocity is left alone.
    if (glm::length(pendingVelocity_) > 0.f) bt.setLinearVelocity(toBt(pendingVelocity_));
    if (glm::length(pendingAngular_) > 0.f) bt.setAngularVelocity(toBt(pendingAngular_));
    if (glm::length(pendingForce_) > 0.f) bt.applyCentralForce(toBt(pendingForce_));
    if (glm::length(pendingTorque_) > 0.f) bt.applyTorque(toBt(pendingTorque_));
    // Cleared so that a later attach does not apply the same values twice.
    pendingVelocity_ = pendingAngular_ = pendingForce_ = pendingTorque_ = vec3(0.f);
    bt.activate(true);
}

void Rigidbody::onEnable() { PhysicsWorld::get().addRigidbody(*this); }
void Rigidbody::onDisable() { PhysicsWorld::get().removeRigidbody(*this); }
void Rigidbody::onDestroy() { PhysicsWorld::get().removeRigidbody(*this); }

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("collisionDetection", &Rigidbody::collisionDetection)
        .field("centerOfMass", &Rigidbody::centerOfMass);
}

}  // namespace kerb
