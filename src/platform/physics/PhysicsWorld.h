#pragma once
// The physics engine system: one Bullet world, the bodies built from the scene's rigid bodies
// and colliders, and the zone and contact bookkeeping. Internal to the physics module (it pulls
// in Bullet); game code uses Physics.h, Rigidbody.h and the collider headers.
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RayIndex.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

class Breakable;
class WheelCollider;

inline btVector3 toBt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(quat q) { return {q.x, q.y, q.z, q.w}; }
inline quat fromBt(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

/// Collision groups and masks. Static and kinematic bodies never pair with each other (nothing
/// would happen); everything pairs with triggers; the query bit lets ray casts through masks.
namespace groups {
inline constexpr int Dynamic = static_cast<int>(layers::Dynamic);
inline constexpr int Kinematic = static_cast<int>(layers::Kinematic);
inline constexpr int Static = static_cast<int>(layers::Static);
inline constexpr int Trigger = static_cast<int>(layers::Trigger);
inline constexpr int Query = 1 << 4;
}  // namespace groups

class WheelRaycaster;

/// One Bullet collision object: a rigid body with its compound of colliders, a static collider,
/// or a trigger volume.
struct alignas(64) PhysicsBody {
    enum class Kind { Rigid, Static, Trigger };
    // What the step's passes read of every body, in its first cache line.
    uint32_t id = 0;
    Kind kind = Kind::Static;
    ObjectRef owner;                   // the object whose pose the body follows
    std::unique_ptr<btRigidBody> bt;
    uint32_t syncedVersion = ~0u;
    bool inWorld = false;
    bool kinematicApplied = false;  // Rigid bodies: the mode last handed to Bullet
    bool vehicleInWorld = false;
    bool listedDynamic = false;  // in the world's list of dynamic bodies
    bool shown = false;          // shown between poseBefore and the step's pose until restored
    bool movingTrigger = false;  // a trigger carried by a rigid body
    Ref<Rigidbody> rigidbody;    // Rigid only
    vec3 comOffset{0.f};         // centre of mass in the owner's frame, metres (scaled)
    vec3 builtScale{1.f};        // owner's world scale when the shape was built

    Ref<Collider> ownCollider;         // Static and Trigger: the collider this body is made of
    std::vector<Ref<Collider>> parts;  // shape children, in compound order
    std::vector<Ref<WheelCollider>> wheels;  // Rigid: the wheels of its vehicle, in wheel order
    std::vector<uint32_t> partVersions;  // per part and wheel: shape version it was built from

    std::unique_ptr<btCollisionShape> shape;  // the body's shape (a compound or a single child)
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    int group = 0, mask = 0;

    // Rigid bodies: the settings last handed to Bullet.
    float massApplied = -1.f, dragApplied = -1.f, angularDragApplied = -1.f;
    bool gravityApplied = true;
    CollisionDetection ccdApplied = CollisionDetection::Discrete;
    float minHalfExtent = 0.5f;  // metres, for the continuous sweep

    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    // Velocities at the start of the step, for the relative velocity of new contacts, and the
    // pose, for the sweep of fast bodies.
    vec3 velBefore{0.f}, angBefore{0.f};
    btTransform poseBefore = btTransform::getIdentity();

    uint32_t shownVersion = 0;  // the owner's transform version right after it was shown

    bool dynamic() const { return kind == Kind::Rigid && !kinematicApplied; }
    /// The collider behind a contact point's child index.
    Collider* partAt(int index) const;
};

class PhysicsWorld {
public:
    static PhysicsWorld& get();

    // Components report themselves; bodies are built before the next step (or query).
    void addRigidbody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBreakable(Breakable& b);
    void removeBreakable(Breakable& b);
    void markDirty() { dirty_ = true; }

    /// Builds and rebuilds bodies now. Called at the start of each step and before queries; never
    /// while Bullet steps.
    void sync();
    /// Moves the body to its object's pose now (teleport); velocity is kept for dynamic bodies.
    void teleport(PhysicsBody& b);
    /// Applies the kinematic flag and mass settings of a rigid body's Bullet body.
    void applyRigidSettings(PhysicsBody& b);

    btDiscreteDynamicsWorld& bt() { return *world_; }
    PhysicsBody* bodyOf(const Collider& c) const;
    bool stepping() const { return stepping_; }
    int bodyCount() const;
    vec3 gravity() const { return gravity_; }
    void setGravity(vec3 g);

    bool raycast(vec3 origin, vec3 dir, float maxDist, RaycastHit& hit, uint32_t mask, const Rigidbody* ignore);
    /// The same answer as raycast, with the candidates found in the broadphase's grid.
    bool raycastIndexed(vec3 origin, vec3 dir, float maxDist, RaycastHit& hit, uint32_t mask, const Rigidbody* ignore);
    bool sphereCast(vec3 origin, float radius, vec3 dir, float maxDist, RaycastHit& hit, const Rigidbody* ignore, uint32_t mask);

    /// One fixed step of `dt` seconds: the Bullet step, then zone and contact callbacks.
    void step(float dt);
    /// Puts each moving dynamic body's object `alpha` (0..1) of the way from its pose before the
    /// last step to its pose after it, so the picture moves smoothly between 50 Hz steps. An
    /// object moved by the game since the step is left where it was put.
    void showInterpolated(float alpha);
    /// Puts the shown objects back at their bodies' poses without it counting as a teleport; an
    /// object moved since it was shown keeps that move (the next step takes it as a teleport).
    void restoreStepPoses();
    /// Off: showInterpolated does nothing (comparisons and benchmarks).
    void setInterpolation(bool on) { interpolate_ = on; }
    bool interpolation() const { return interpolate_; }
    /// Drops every body (a fresh world, for tests).
    void reset();

private:
    PhysicsWorld();
    void reconcile();
    PhysicsBody* createBody(PhysicsBody::Kind kind);
    void buildRigid(PhysicsBody& b, Rigidbody& rb, std::vector<Collider*> parts, std::vector<WheelCollider*> wheels);
    void buildSingle(PhysicsBody& b, Collider& c);
    void destroyBody(PhysicsBody* b);
    void removeFromWorld(PhysicsBody& b);
    void addToWorld(PhysicsBody& b);
    void buildVehicle(PhysicsBody& b);
    void setVehicleInWorld(PhysicsBody& b, bool on);
    void pullTransforms();
    void pushTransforms();
    void updateWheelsBefore(float dt);
    void updateWheelsAfter(float dt);
    void sweepFastBodies();
    void giveWay();
    void releaseBroken();
    void collectEvents();
    void dispatchEvents();
    void colliderGone(Collider& c);
    void dropBodyPairs(const PhysicsBody& b);
    void relist(PhysicsBody& b);

    struct ZonePair {
        Ref<Collider> trigger, other;
        uint64_t seen = 0;
        bool reported = false;  // its enter went out: it owes an exit
    };
    struct ContactPair {
        uint64_t seen = 0;
    };
    struct Event {
        enum class Type { ZoneEnter, ZoneExit, Contact, ContactStay } type;
        Ref<Collider> a, b;  // zones: a is the trigger
        Collision forA, forB;
    };
    void deliver(const Event& e);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<IndexedBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    vec3 gravity_{0.f, -9.81f, 0.f};

    std::vector<Rigidbody*> rigidbodies_;
    std::vector<Collider*> colliders_;
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;  // in the order built (ids rising)
    // The rigid bodies, and the dynamic ones among them, in the same order: the step's passes
    // over moving bodies read these, not every static body's memory.
    std::vector<PhysicsBody*> rigid_, dynamic_;
    std::map<uint64_t, PhysicsBody*> rigidIndex_;     // rigid body handle -> body
    std::map<uint64_t, PhysicsBody*> colliderIndex_;  // own collider handle -> body
    std::vector<Collider*> meshColliders_;
    std::vector<Breakable*> breakables_;
    std::vector<Ref<Breakable>> breaking_;  // gave way this step, released once its events are out
    uint32_t nextId_ = 1;
    bool dirty_ = false;
    bool stepping_ = false;
    bool interpolate_ = true;
    bool anyShown_ = false;
    uint64_t step_ = 0;

    std::map<std::pair<uint64_t, uint64_t>, ZonePair> zones_;        // (trigger, other) handles
    std::map<std::pair<uint32_t, uint32_t>, ContactPair> contacts_;  // body ids, low first
    std::deque<Event> events_;
    bool dispatching_ = false;
};

/// A handle as one number, for ordered maps.
inline uint64_t keyOf(Handle h) { return (uint64_t(h.index) << 32) | h.gen; }

}  // namespace kerb
