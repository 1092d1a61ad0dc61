#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Breakable.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/WheelCollider.h"

namespace kerb {

namespace {
// Solid contacts count from this separation on (metres): resting contact hovers about zero.
constexpr float kContactSlop = 0.01f;
// Points handed to a contact hook.
constexpr int kMaxContactPoints = 4;
// Fastest motion of a kinematic body moved by code that still counts as motion, not a teleport.
constexpr float kMaxCarriedSpeed = 100.f;  // m/s
constexpr float kMaxCarriedTurn = 10.f;    // rad/s

constexpr int kDynamicMask = groups::Dynamic | groups::Kinematic | groups::Static | groups::Trigger | groups::Query;
constexpr int kKinematicMask = groups::Dynamic | groups::Trigger | groups::Query;
constexpr int kStaticMask = groups::Dynamic | groups::Trigger | groups::Query;
constexpr int kMovingTriggerMask = kDynamicMask;
constexpr int kStaticTriggerMask = groups::Dynamic | groups::Kinematic | groups::Trigger | groups::Query;

// The outward normal of the box face nearest a point on (or near) a box shape.
btVector3 boxFaceNormal(const btBoxShape& box, const btTransform& t, const btVector3& pointWS) {
    const btVector3 local = t.invXform(pointWS);
    const btVector3 half = box.getHalfExtentsWithMargin();
    int axis = 0;
    btScalar nearest = BT_LARGE_FLOAT;
    for (int i = 0; i < 3; ++i) {
        const btScalar gap = btFabs(half[i] - btFabs(local[i]));
        if (gap < nearest) {
            nearest = gap;
            axis = i;
        }
    }
    btVector3 n(0, 0, 0);
    n[axis] = local[axis] < 0 ? -1 : 1;
    return t.getBasis() * n;
}

// Bullet's GJK turns a contact normal round when it points against the line between the centres
// of the two shapes' boxes. Along a long wall that line runs down the wall, not through it, and a
// correct normal gets turned into the wall: the car backing off the wall is held by a contact
// that pulls it in. A box knows its own normal at a point, so a normal that plainly points into
// the box it touches is turned back.
bool keepBoxNormalsOutward(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b, int,
                           int) {
    constexpr btScalar kInward = -0.2f;  // a normal at a box face, an edge or a corner is never below 0
    // Whether `outward` (a normal meant to point out of w's shape) points into it, w being a box.
    const auto into = [](const btCollisionObjectWrapper* w, const btVector3& outward, const btVector3& at) {
        if (w->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return std::optional<bool>();
        const auto* box = static_cast<const btBoxShape*>(w->getCollisionShape());
        return std::optional<bool>(outward.dot(boxFaceNormal(*box, w->getWorldTransform(), at)) < kInward);
    };
    // The normal on B points from B toward A: out of B's box, into A's.
    std::optional<bool> inward = into(b, cp.m_normalWorldOnB, cp.m_positionWorldOnB);
    if (!inward) inward = into(a, -cp.m_normalWorldOnB, cp.m_positionWorldOnA);
    if (inward.value_or(false)) {
        cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        cp.m_positionWorldOnA = cp.m_positionWorldOnB + cp.m_normalWorldOnB * cp.m_distance1;
        cp.m_localPointA = a->getWorldTransform().invXform(cp.m_positionWorldOnA);
    }
    return false;
}

Rigidbody* liveRigidbodyOf(const Object& o) {
    for (const auto& c : o.components())
        if (auto* rb = componentCast<Rigidbody>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Rigidbody* nearestRigidbody(const Object& from) {
    for (const Object* o = &from; o; o = o->parent())
        if (Rigidbody* rb = liveRigidbodyOf(*o)) return rb;
    return nullptr;
}

// The solid colliders and wheels of a rigid body: its object and children, down to the next body.
void collectParts(Object& o, Rigidbody& self, std::vector<Collider*>& parts, std::vector<WheelCollider*>& wheels) {
    for (const auto& comp : o.components()) {
        auto* c = componentCast<Collider>(comp.get());
        if (!c || !c->isActiveAndEnabled()) continue;
        if (c->isWheel())
            wheels.push_back(static_cast<WheelCollider*>(c));
        else if (!c->isTrigger)
            parts.push_back(c);
    }
    for (Object* ch : o.children()) {
        if (!ch->activeInHierarchy() || ch->markedForDestroy()) continue;
        Rigidbody* rb = liveRigidbodyOf(*ch);
        if (rb && rb != &self) continue;
        collectParts(*ch, self, parts, wheels);
    }
}

vec3 absScale(const Object& o) { return glm::abs(o.lossyScale()); }

bool sameScale(vec3 a, vec3 b) { return glm::all(glm::lessThan(glm::abs(a - b), vec3(1e-5f))); }

// Each manifold of the last step that holds contact points, between two of the world's bodies.
template <class F>
void forEachTouching(btCollisionDispatcher& dispatcher, F&& f) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        auto* b0 = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
        auto* b1 = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
        if (b0 && b1) f(m, np, b0, b1);
    }
}
}  // namespace

// ---- wheel rays ----

class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btDynamicsWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Callback(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                if (proxy->m_clientObject == self) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
                if (!r.m_collisionObject->hasContactResponse()) return m_closestHitFraction;
                return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
            }
        } cb(from, to, self_);
        cb.m_collisionFilterGroup = groups::Query;
        cb.m_collisionFilterMask = groups::Dynamic | groups::Kinematic | groups::Static;
        world_.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        btVector3 n = cb.m_hitNormalWorld;
        result.m_hitNormalInWorld = n.length2() > 1e-12f ? n.normalized() : btVector3(0, 1, 0);
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

private:
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
};

Collider* PhysicsBody::partAt(int index) const {
    if (parts.empty()) return nullptr;
    if (parts.size() == 1 || index < 0 || index >= static_cast<int>(parts.size())) return parts.front().get();
    return parts[static_cast<size_t>(index)].get();
}

// ---- the world ----

PhysicsWorld& PhysicsWorld::get() {
    // Never destroyed: components may report to it while the program's statics go away.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

PhysicsWorld::PhysicsWorld() { reset(); }

void PhysicsWorld::reset() {
    for (auto& b : bodies_) removeFromWorld(*b);
    bodies_.clear();
    rigid_.clear();
    dynamic_.clear();
    rigidIndex_.clear();
    colliderIndex_.clear();
    rigidbodies_.clear();
    colliders_.clear();
    meshColliders_.clear();
    breakables_.clear();
    breaking_.clear();
    zones_.clear();
    contacts_.clear();
    events_.clear();
    dirty_ = false;
    step_ = 0;
    // A fresh Bullet world, so that a run after a reset repeats the first one exactly.
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<IndexedBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    // Sleeping and static bodies keep their boxes; teleports refresh them one by one.
    world_->setForceUpdateAllAabbs(false);
    gContactAddedCallback = keepBoxNormalsOutward;
    gravity_ = vec3(0.f, -9.81f, 0.f);
    world_->setGravity(toBt(gravity_));
}

void PhysicsWorld::setGravity(vec3 g) {
    gravity_ = g;
    world_->setGravity(toBt(g));
    for (auto& b : bodies_)
        if (b->dynamic() && b->bt && b->gravityApplied) {
            b->bt->setGravity(toBt(g));
            b->bt->activate(true);
        }
}

int PhysicsWorld::bodyCount() const { return world_->getNumCollisionObjects(); }

// ---- registration ----

void PhysicsWorld::addRigidbody(Rigidbody& rb) {
    if (std::find(rigidbodies_.begin(), rigidbodies_.end(), &rb) == rigidbodies_.end()) rigidbodies_.push_back(&rb);
    dirty_ = true;
}

void PhysicsWorld::removeRigidbody(Rigidbody& rb) {
    auto it = std::find(rigidbodies_.begin(), rigidbodies_.end(), &rb);
    if (it == rigidbodies_.end()) return;
    rigidbodies_.erase(it);
    auto bi = rigidIndex_.find(keyOf(rb.handle()));
    if (bi != rigidIndex_.end()) destroyBody(bi->second);
    rb.attachBody(nullptr);
    dirty_ = true;  // its colliders stand on their own now
}

void PhysicsWorld::addCollider(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end()) {
        colliders_.push_back(&c);
        if (componentCast<MeshCollider>(&c)) meshColliders_.push_back(&c);
    }
    dirty_ = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), &c);
    if (it == colliders_.end()) return;
    colliders_.erase(it);
    meshColliders_.erase(std::remove(meshColliders_.begin(), meshColliders_.end(), &c), meshColliders_.end());
    auto bi = colliderIndex_.find(keyOf(c.handle()));
    if (bi != colliderIndex_.end()) destroyBody(bi->second);
    dirty_ = true;  // a rigid body it belonged to loses a part
    colliderGone(c);
}

void PhysicsWorld::addBreakable(Breakable& b) {
    if (std::find(breakables_.begin(), breakables_.end(), &b) == breakables_.end()) breakables_.push_back(&b);
}

void PhysicsWorld::removeBreakable(Breakable& b) { std::erase(breakables_, &b); }

PhysicsBody* PhysicsWorld::bodyOf(const Collider& c) const {
    auto it = colliderIndex_.find(keyOf(c.handle()));
    if (it != colliderIndex_.end()) return it->second;
    if (Rigidbody* rb = c.attachedRigidbody()) return rb->body();
    return nullptr;
}

// ---- building bodies ----

PhysicsBody* PhysicsWorld::createBody(PhysicsBody::Kind kind) {
    auto b = std::make_unique<PhysicsBody>();
    b->id = nextId_++;
    b->kind = kind;
    PhysicsBody* raw = b.get();
    bodies_.push_back(std::move(b));
    if (kind == PhysicsBody::Kind::Rigid) rigid_.push_back(raw);
    return raw;
}

void PhysicsWorld::relist(PhysicsBody& b) {
    const bool want = b.dynamic();
    if (want == b.listedDynamic) return;
    b.listedDynamic = want;
    if (want) {
        auto at = std::lower_bound(dynamic_.begin(), dynamic_.end(), b.id, [](const PhysicsBody* p, uint32_t id) { return p->id < id; });
        dynamic_.insert(at, &b);
    } else {
        dynamic_.erase(std::find(dynamic_.begin(), dynamic_.end(), &b));
    }
}

void PhysicsWorld::removeFromWorld(PhysicsBody& b) {
    setVehicleInWorld(b, false);
    if (b.inWorld && b.bt) world_->removeRigidBody(b.bt.get());
    b.inWorld = false;
}

void PhysicsWorld::addToWorld(PhysicsBody& b) {
    if (!b.bt || b.inWorld) return;
    world_->addRigidBody(b.bt.get(), b.group, b.mask);
    b.inWorld = true;
    // A held breakable is still until it breaks: like a static collider it may sleep (dozens of
    // lamp posts awake cost every step); a teleport wakes it.
    const Object* owner = b.owner.get();
    const bool held = b.kinematicApplied && owner && owner->getComponent<Breakable>();
    const bool moving = b.kind == PhysicsBody::Kind::Rigid ? (b.kinematicApplied && !held) || b.vehicle : b.movingTrigger;
    if (b.kind == PhysicsBody::Kind::Rigid && !b.kinematicApplied && !b.gravityApplied) b.bt->setGravity(btVector3(0, 0, 0));
    if (moving) b.bt->forceActivationState(DISABLE_DEACTIVATION);
    setVehicleInWorld(b, b.kind == PhysicsBody::Kind::Rigid && !b.kinematicApplied);
}

void PhysicsWorld::destroyBody(PhysicsBody* b) {
    removeFromWorld(*b);
    dropBodyPairs(*b);
    if (b->kind == PhysicsBody::Kind::Rigid) {
        if (Rigidbody* rb = b->rigidbody.get(); rb && rb->body() == b) rb->attachBody(nullptr);
        for (auto it = rigidIndex_.begin(); it != rigidIndex_.end();)
            it = it->second == b ? rigidIndex_.erase(it) : std::next(it);
    } else {
        for (auto it = colliderIndex_.begin(); it != colliderIndex_.end();)
            it = it->second == b ? colliderIndex_.erase(it) : std::next(it);
    }
    std::erase(rigid_, b);
    std::erase(dynamic_, b);
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [b](const auto& p) { return p.get() == b; }), bodies_.end());
}

void PhysicsWorld::dropBodyPairs(const PhysicsBody& b) {
    for (auto it = contacts_.begin(); it != contacts_.end();)
        it = it->first.first == b.id || it->first.second == b.id ? contacts_.erase(it) : std::next(it);
}

void PhysicsWorld::buildRigid(PhysicsBody& b, Rigidbody& rb, std::vector<Collider*> parts, std::vector<WheelCollider*> wheels) {
    const bool rebuilt = b.bt != nullptr;
    vec3 keepVel{0.f}, keepAng{0.f};
    if (rebuilt && !b.kinematicApplied) {
        keepVel = fromBt(b.bt->getLinearVelocity());
        keepAng = fromBt(b.bt->getAngularVelocity());
    }
    removeFromWorld(b);
    b.vehicle.reset();
    b.raycaster.reset();
    b.bt.reset();
    b.shape.reset();
    b.childShapes.clear();
    b.parts.clear();
    b.wheels.clear();
    b.partVersions.clear();

    Object& o = rb.object();
    b.rigidbody = &rb;
    b.owner = &o;
    b.builtScale = absScale(o);
    const vec3 pos = o.position();
    const quat rot = o.rotation();
    const quat inv = glm::inverse(rot);
    const vec3 comWorld = o.transformPoint(rb.centerOfMass);
    b.comOffset = inv * (comWorld - pos);

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    for (Collider* c : parts) {
        auto sh = c->buildShape(absScale(c->object()), true);
        if (!sh) continue;
        const vec3 centerWorld = c->object().transformPoint(c->center);
        const btTransform local(toBt(inv * c->object().rotation()), toBt(inv * (centerWorld - comWorld)));
        compound->addChildShape(local, sh.get());
        b.childShapes.push_back(std::move(sh));
        b.parts.emplace_back(c);
        b.partVersions.push_back(c->shapeVersion());
    }
    for (WheelCollider* w : wheels) {
        b.wheels.emplace_back(w);
        b.partVersions.push_back(w->shapeVersion());
    }

    const float mass = std::max(rb.mass, 0.001f);
    btVector3 inertia(mass / 6.f, mass / 6.f, mass / 6.f);
    if (compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);
    btVector3 lo, hi;
    compound->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    b.minHalfExtent = compound->getNumChildShapes() > 0 ? std::max(0.02f, std::min({half.x(), half.y(), half.z()})) : 0.25f;
    b.shape = std::move(compound);

    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, b.shape.get(), inertia);
    b.bt = std::make_unique<btRigidBody>(ci);
    b.bt->setUserPointer(&b);
    for (Collider* c : parts)
        if (!c->isTrigger) {
            b.bt->setFriction(std::max(c->material.friction, 0.f));
            break;
        }
    const btTransform t(toBt(rot), toBt(comWorld));
    b.bt->setWorldTransform(t);
    b.bt->setInterpolationWorldTransform(t);
    b.poseBefore = t;  // not stepped yet: shown where it stands, not on the way from the origin
    b.syncedVersion = o.transformVersion();
    b.massApplied = -1.f;  // force a full settings pass
    b.kinematicApplied = !rb.isKinematic;
    rigidIndex_[keyOf(rb.handle())] = &b;

    if (!b.wheels.empty()) {
        b.raycaster = std::make_unique<WheelRaycaster>(*world_, b.bt.get());
        btRaycastVehicle::btVehicleTuning tuning;
        b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.bt.get(), b.raycaster.get());
        b.vehicle->setCoordinateSystem(0, 1, 2);
        for (auto& wr : b.wheels) {
            WheelCollider* w = wr.get();
            const vec3 connWorld = w->object().transformPoint(w->center);
            const vec3 conn = inv * (connWorld - comWorld);
            tuning.m_maxSuspensionTravelCm = std::max(w->suspensionDistance, 0.01f) * 100.f;
            b.vehicle->addWheel(toBt(conn), btVector3(0, -1, 0), btVector3(-1, 0, 0), std::max(w->suspensionDistance, 0.01f),
                                std::max(w->radius, 0.01f), tuning, conn.z > 0.f);
        }
    }

    applyRigidSettings(b);
    addToWorld(b);
    if (rebuilt && !b.kinematicApplied) {
        b.bt->setLinearVelocity(toBt(keepVel));
        b.bt->setAngularVelocity(toBt(keepAng));
    }
    rb.attachBody(&b);
}

void PhysicsWorld::buildSingle(PhysicsBody& b, Collider& c) {
    removeFromWorld(b);
    b.bt.reset();
    b.shape.reset();
    b.childShapes.clear();
    b.parts.clear();
    b.partVersions.clear();

    Object& o = c.object();
    b.ownCollider = &c;
    b.owner = &o;
    b.kind = c.isTrigger ? PhysicsBody::Kind::Trigger : PhysicsBody::Kind::Static;
    b.movingTrigger = c.isTrigger && c.attachedRigidbody() != nullptr;
    b.builtScale = absScale(o);
    b.partVersions.push_back(c.shapeVersion());
    colliderIndex_[keyOf(c.handle())] = &b;
    b.parts.emplace_back(&c);

    // A trigger is a volume: a surface mesh would lose a body that is wholly inside it.
    auto sh = c.buildShape(b.builtScale, c.isTrigger);
    if (!sh) return;  // nothing to collide with (an empty mesh): no Bullet body
    if (glm::length(c.center) > 1e-6f) {
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        const btTransform local(btQuaternion::getIdentity(), toBt(c.center * o.lossyScale()));
        compound->addChildShape(local, sh.get());
        b.childShapes.push_back(std::move(sh));
        b.shape = std::move(compound);
    } else {
        b.shape = std::move(sh);
    }
    btRigidBody::btRigidBodyConstructionInfo ci(0.f, nullptr, b.shape.get(), btVector3(0, 0, 0));
    b.bt = std::make_unique<btRigidBody>(ci);
    b.bt->setUserPointer(&b);
    b.bt->setFriction(std::max(c.material.friction, 0.f));
    const btTransform t(toBt(o.rotation()), toBt(o.position()));
    b.bt->setWorldTransform(t);
    b.bt->setInterpolationWorldTransform(t);
    b.syncedVersion = o.transformVersion();
    int flags = b.bt->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.movingTrigger) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // Walls and buildings: their contacts' normals are checked as they are made.
    if (!c.isTrigger) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    b.bt->setCollisionFlags(flags);
    b.group = c.isTrigger ? groups::Trigger : groups::Static;
    b.mask = c.isTrigger ? (b.movingTrigger ? kMovingTriggerMask : kStaticTriggerMask) : kStaticMask;
    addToWorld(b);
}

void PhysicsWorld::applyRigidSettings(PhysicsBody& b) {
    Rigidbody* rb = b.rigidbody.get();
    if (!rb || !b.bt) return;
    btRigidBody& body = *b.bt;
    const float mass = std::max(rb->mass, 0.001f);
    const bool modeChanged = rb->isKinematic != b.kinematicApplied;
    const bool massChanged = mass != b.massApplied;
    const bool gravityChanged = rb->useGravity != b.gravityApplied;
    if (modeChanged || massChanged || gravityChanged) {
        const bool wasIn = b.inWorld;
        if (modeChanged && wasIn) removeFromWorld(b);
        b.kinematicApplied = rb->isKinematic;
        b.massApplied = mass;
        b.gravityApplied = rb->useGravity;
        int flags = body.getCollisionFlags();
        if (b.kinematicApplied) {
            body.setMassProps(0.f, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            b.group = groups::Kinematic;
            b.mask = kKinematicMask;
        } else {
            btVector3 inertia(mass / 6.f, mass / 6.f, mass / 6.f);
            if (auto* cs = static_cast<btCompoundShape*>(b.shape.get()); cs && cs->getNumChildShapes() > 0)
                cs->calculateLocalInertia(mass, inertia);
            flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
            body.setMassProps(mass, inertia);
            b.group = groups::Dynamic;
            b.mask = kDynamicMask;
        }
        // The solver reads the world-space inverse inertia, which setMassProps leaves alone: a
        // kinematic body left with its old one turns away in every contact instead of standing firm.
        body.updateInertiaTensor();
        body.setCollisionFlags(flags);
        if (b.gravityApplied)
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        else
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(b.gravityApplied && !b.kinematicApplied ? toBt(gravity_) : btVector3(0, 0, 0));
        if (modeChanged) {
            // Frozen or released, the body starts from rest where it is.
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.clearForces();
            body.setInterpolationWorldTransform(body.getWorldTransform());
            body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
            body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
            if (!b.kinematicApplied) body.forceActivationState(b.vehicle ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            if (wasIn) addToWorld(b);
        }
        if (!b.kinematicApplied) body.activate(true);
    }
    if (rb->drag != b.dragApplied || rb->angularDrag != b.angularDragApplied) {
        b.dragApplied = rb->drag;
        b.angularDragApplied = rb->angularDrag;
        body.setDamping(std::clamp(rb->drag, 0.f, 1.f), std::clamp(rb->angularDrag, 0.f, 1.f));
    }
    if (rb->collisionDetection != b.ccdApplied) {
        b.ccdApplied = rb->collisionDetection;
        if (b.ccdApplied == CollisionDetection::Continuous) {
            body.setCcdMotionThreshold(b.minHalfExtent);
            body.setCcdSweptSphereRadius(b.minHalfExtent * 0.8f);
        } else {
            body.setCcdMotionThreshold(0.f);
            body.setCcdSweptSphereRadius(0.f);
        }
    }
    relist(b);
}

void PhysicsWorld::setVehicleInWorld(PhysicsBody& b, bool on) {
    on = on && b.vehicle != nullptr;
    if (on == b.vehicleInWorld) return;
    // A frozen chassis has no mass for the suspension to carry: the vehicle waits meanwhile.
    if (on)
        world_->addAction(b.vehicle.get());
    else
        world_->removeAction(b.vehicle.get());
    b.vehicleInWorld = on;
}

void PhysicsWorld::reconcile() {
    dirty_ = false;
    std::vector<PhysicsBody*> keep;
    for (Rigidbody* rb : std::vector<Rigidbody*>(rigidbodies_)) {
        if (!rb->isActiveAndEnabled()) continue;
        std::vector<Collider*> parts;
        std::vector<WheelCollider*> wheels;
        collectParts(rb->object(), *rb, parts, wheels);
        PhysicsBody* b = nullptr;
        if (auto it = rigidIndex_.find(keyOf(rb->handle())); it != rigidIndex_.end()) b = it->second;
        bool same = b && b->bt && sameScale(b->builtScale, absScale(rb->object()));
        if (same) {
            // Same colliders, wheels and shape versions, in the same order?
            std::vector<uint32_t> versions;
            size_t pi = 0;
            for (Collider* c : parts) {
                if (MeshCollider* mc = componentCast<MeshCollider>(c); mc && mc->meshChanged()) same = false;
                if (pi < b->parts.size() && b->parts[pi].get() == c) {
                    versions.push_back(c->shapeVersion());
                    ++pi;
                } else {
                    same = false;
                }
            }
            if (pi != b->parts.size()) same = false;
            if (same && wheels.size() != b->wheels.size()) same = false;
            for (size_t i = 0; same && i < wheels.size(); ++i)
                if (b->wheels[i].get() != wheels[i]) same = false;
            for (WheelCollider* w : wheels) versions.push_back(w->shapeVersion());
            if (same && versions != b->partVersions) same = false;
        }
        if (!b) b = createBody(PhysicsBody::Kind::Rigid);
        if (!same) buildRigid(*b, *rb, parts, wheels);
        keep.push_back(b);
    }
    for (Collider* c : std::vector<Collider*>(colliders_)) {
        if (!c->isActiveAndEnabled() || c->isWheel()) continue;
        Rigidbody* rb = nearestRigidbody(c->object());
        if (!c->isTrigger && rb) continue;  // part of that body
        PhysicsBody* b = nullptr;
        if (auto it = colliderIndex_.find(keyOf(c->handle())); it != colliderIndex_.end()) b = it->second;
        const auto kind = c->isTrigger ? PhysicsBody::Kind::Trigger : PhysicsBody::Kind::Static;
        bool same = b && b->kind == kind && b->movingTrigger == (c->isTrigger && rb != nullptr) &&
                    sameScale(b->builtScale, absScale(c->object())) && !b->partVersions.empty() &&
                    b->partVersions.front() == c->shapeVersion();
        if (same)
            if (auto* mc = componentCast<MeshCollider>(c); mc && mc->meshChanged()) same = false;
        if (!b) b = createBody(kind);
        if (!same) buildSingle(*b, *c);
        keep.push_back(b);
    }
    std::vector<PhysicsBody*> doomed;
    for (auto& b : bodies_)
        if (std::find(keep.begin(), keep.end(), b.get()) == keep.end()) doomed.push_back(b.get());
    for (PhysicsBody* b : doomed) destroyBody(b);
}

void PhysicsWorld::sync() {
    if (stepping_) return;
    // A body built or rebuilt now takes its object's pose: never a shown, in-between one.
    if (anyShown_ && dirty_) restoreStepPoses();
    for (Collider* c : meshColliders_)
        if (static_cast<MeshCollider*>(c)->meshChanged()) dirty_ = true;
    if (dirty_) reconcile();
}

// ---- transforms ----

namespace {
void setOwnerPose(Object& o, const btTransform& t, vec3 comOffset) {
    const quat rot = fromBt(t.getRotation());
    o.setRotation(rot);
    o.setPosition(fromBt(t.getOrigin()) - rot * comOffset);
}
}  // namespace

void PhysicsWorld::teleport(PhysicsBody& b) {
    Object* o = b.owner.get();
    if (!o || !b.bt) return;
    const quat rot = o->rotation();
    const vec3 pos = b.kind == PhysicsBody::Kind::Rigid ? o->position() + rot * b.comOffset : o->position();
    const btTransform t(toBt(rot), toBt(pos));
    const btTransform was = b.bt->getInterpolationWorldTransform();
    b.bt->setWorldTransform(t);
    b.poseBefore = t;  // until the next step it is shown where it was put, not on the way there
    bool carried = false;
    if (b.kind == PhysicsBody::Kind::Rigid && b.kinematicApplied) {
        // Bullet derives a kinematic body's velocity from the pose it had at the last step, so
        // contacts feel the motion; a jump beyond any driving speed is a teleport and carries none.
        const btScalar step = Time::fixedDelta();
        const btScalar moved = (t.getOrigin() - was.getOrigin()).length();
        const btScalar turned = t.getRotation().angleShortestPath(was.getRotation());
        carried = moved <= kMaxCarriedSpeed * step && turned <= kMaxCarriedTurn * step;
    }
    if (!carried) b.bt->setInterpolationWorldTransform(t);
    if (b.kind == PhysicsBody::Kind::Rigid) b.bt->activate(true);  // a held breakable may have slept
    if (!b.dynamic() && !carried) {
        b.bt->setLinearVelocity(btVector3(0, 0, 0));
        b.bt->setAngularVelocity(btVector3(0, 0, 0));
        b.bt->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        b.bt->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    if (b.inWorld) world_->updateSingleAabb(b.bt.get());
    if (b.vehicle) b.vehicle->resetSuspension();
    b.syncedVersion = o->transformVersion();
}

void PhysicsWorld::pullTransforms() {
    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        Object* o = b.owner.get();
        if (!o || !b.bt || o->transformVersion() == b.syncedVersion) continue;
        if (!sameScale(b.builtScale, absScale(*o))) dirty_ = true;  // rebuilt below, at the new pose
        teleport(b);
    }
    if (dirty_) reconcile();
}

void PhysicsWorld::pushTransforms() {
    for (PhysicsBody* bp : dynamic_) {
        PhysicsBody& b = *bp;
        if (!b.dynamic() || !b.bt || !b.inWorld || !b.bt->isActive()) continue;
        Object* o = b.owner.get();
        if (!o) continue;
        setOwnerPose(*o, b.bt->getWorldTransform(), b.comOffset);
        b.syncedVersion = o->transformVersion();
    }
}

void PhysicsWorld::showInterpolated(float alpha) {
    if (!interpolate_) return;
    alpha = std::clamp(alpha, 0.f, 1.f);
    for (PhysicsBody* bp : dynamic_) {
        PhysicsBody& b = *bp;
        if (b.shown || !b.dynamic() || !b.bt || !b.inWorld) continue;
        Object* o = b.owner.get();
        // Moved by the game since the step (a reset, a teleport): shown where it was put.
        if (!o || o->transformVersion() != b.syncedVersion) continue;
        const btTransform& now = b.bt->getWorldTransform();
        const btTransform& was = b.poseBefore;
        if (was.getOrigin() == now.getOrigin() && was.getRotation() == now.getRotation()) continue;
        btTransform t;
        t.setOrigin(was.getOrigin().lerp(now.getOrigin(), alpha));
        t.setRotation(was.getRotation().slerp(now.getRotation(), alpha));
        setOwnerPose(*o, t, b.comOffset);
        b.shown = true;
        b.shownVersion = o->transformVersion();
        anyShown_ = true;
    }
}

void PhysicsWorld::restoreStepPoses() {
    if (!anyShown_) return;
    anyShown_ = false;
    for (PhysicsBody* bp : rigid_) {
        PhysicsBody& b = *bp;
        if (!b.shown) continue;
        b.shown = false;
        Object* o = b.owner.get();
        if (!o || !b.bt || o->transformVersion() != b.shownVersion) continue;
        setOwnerPose(*o, b.bt->getWorldTransform(), b.comOffset);
        b.syncedVersion = o->transformVersion();
    }
}

void PhysicsWorld::updateWheelsBefore(float dt) {
    for (PhysicsBody* bp : dynamic_) {
        PhysicsBody& b = *bp;
        if (!b.vehicleInWorld) continue;
        const float mass = b.bt->getInvMass() > 0.f ? 1.f / b.bt->getInvMass() : 1.f;
        for (int i = 0; i < b.vehicle->getNumWheels(); ++i) {
            WheelCollider* w = b.wheels[static_cast<size_t>(i)].get();
            btWheelInfo& wi = b.vehicle->getWheelInfo(i);
            if (!w) {
                b.vehicle->applyEngineForce(0.f, i);
                b.vehicle->setBrake(0.f, i);
                continue;
            }
            const float radius = std::max(w->radius, 0.01f);
            wi.m_wheelsRadius = radius;
            wi.m_suspensionRestLength1 = std::max(w->suspensionDistance, 0.01f);
            wi.m_maxSuspensionTravelCm = wi.m_suspensionRestLength1 * 100.f;
            // Bullet's suspension works per unit of chassis mass.
            wi.m_suspensionStiffness = std::max(w->suspensionSpring, 0.f) / mass;
            wi.m_wheelsDampingCompression = std::max(w->suspensionDamper, 0.f) / mass;
            wi.m_wheelsDampingRelaxation = std::max(w->suspensionDamper, 0.f) / mass;
            wi.m_maxSuspensionForce = mass * 9.81f * 10.f;
            wi.m_frictionSlip = std::max(w->friction * w->gripFactor, 0.f);
            wi.m_rollInfluence = std::clamp(w->rollInfluence, 0.f, 1.f);
            b.vehicle->setSteeringValue(glm::radians(w->steerAngle), i);
            // Bullet ignores the brake of a driven wheel, so the two are netted here: the
            // stronger one acts, less the other. The brake is an impulse limit per step.
            const float motor = w->motorTorque / radius;
            const float brake = std::max(w->brakeTorque, 0.f) / radius;
            if (std::fabs(motor) > brake) {
                b.vehicle->applyEngineForce(motor - std::copysign(brake, motor), i);
                b.vehicle->setBrake(0.f, i);
            } else {
                b.vehicle->applyEngineForce(0.f, i);
                b.vehicle->setBrake((brake - std::fabs(motor)) * dt, i);
            }
        }
    }
}

void PhysicsWorld::updateWheelsAfter(float dt) {
    for (PhysicsBody* bp : dynamic_) {
        PhysicsBody& b = *bp;
        if (!b.vehicleInWorld) continue;
        for (int i = 0; i < b.vehicle->getNumWheels(); ++i) {
            WheelCollider* w = b.wheels[static_cast<size_t>(i)].get();
            if (!w) continue;
            btWheelInfo& wi = b.vehicle->getWheelInfo(i);
            if (w->locked) {
                // Bullet has just turned it by the step's roll (then damped that by 0.99).
                wi.m_rotation -= wi.m_deltaRotation / 0.99f;
                wi.m_deltaRotation = 0.f;
            }
            const auto& ri = wi.m_raycastInfo;
            const float rpm = dt > 0.f ? wi.m_deltaRotation / dt * 60.f / (2.f * glm::pi<float>()) : 0.f;
            w->setReadback(ri.m_isInContact, fromBt(ri.m_contactPointWS), fromBt(ri.m_contactNormalWS), ri.m_suspensionLength, rpm);
            if (Object* v = w->visual.get()) {
                b.vehicle->updateWheelTransform(i, false);
                const btTransform& t = b.vehicle->getWheelTransformWS(i);
                v->setPosition(fromBt(t.getOrigin()));
                v->setRotation(fromBt(t.getRotation()));
            }
        }
    }
}

// ---- the step ----

void PhysicsWorld::step(float dt) {
    restoreStepPoses();
    sync();
    pullTransforms();
    ++step_;
    for (PhysicsBody* bp : rigid_) {
        PhysicsBody& b = *bp;
        if (!b.bt) continue;
        applyRigidSettings(b);
        b.velBefore = fromBt(b.bt->getLinearVelocity());
        b.angBefore = fromBt(b.bt->getAngularVelocity());
        b.poseBefore = b.bt->getWorldTransform();
    }
    updateWheelsBefore(dt);
    stepping_ = true;
    world_->stepSimulation(dt, 0, dt);
    stepping_ = false;
    giveWay();
    sweepFastBodies();
    pushTransforms();
    updateWheelsAfter(dt);
    collectEvents();
    releaseBroken();
    dispatchEvents();
}

// The solve has just met every held breakable as a wall. Where a dynamic body came at one hard
// enough, what that did to the hitter this step is undone, less the speed the break absorbs: the
// hitter has lost one step's worth of travel into it and nothing else.
void PhysicsWorld::giveWay() {
    if (breakables_.empty()) return;
    forEachTouching(*dispatcher_, [&](btPersistentManifold* m, int np, PhysicsBody* b0, PhysicsBody* b1) {
        if (b0->kind != PhysicsBody::Kind::Rigid || b1->kind != PhysicsBody::Kind::Rigid) return;
        const bool hitterIs0 = b0->dynamic() && b1->kinematicApplied;
        if (!hitterIs0 && !(b1->dynamic() && b0->kinematicApplied)) return;
        PhysicsBody& hitter = hitterIs0 ? *b0 : *b1;
        PhysicsBody& held = hitterIs0 ? *b1 : *b0;
        Object* owner = held.owner.get();
        Breakable* bk = owner ? owner->getComponent<Breakable>() : nullptr;
        if (!bk || bk->broken || !bk->isActiveAndEnabled()) return;
        // The normal on body 1 points toward body 0.
        const btScalar side = hitterIs0 ? 1.f : -1.f;
        const btVector3 com = hitter.bt->getCenterOfMassPosition();
        const btScalar mass = hitter.bt->getInvMass() > 0.f ? 1.f / hitter.bt->getInvMass() : 0.f;
        btScalar approach = 0.f;  // m/s into the held body, before the step, at its deepest point
        btVector3 into(0, 0, 0);  // from the hitter into the held body there
        bool touched = false;
        btScalar deepest = BT_LARGE_FLOAT;
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            if (p.getDistance() > kContactSlop && p.getAppliedImpulse() <= 0.f) continue;
            touched = true;
            if (p.getDistance() >= deepest) continue;
            deepest = p.getDistance();
            const btVector3 at = hitterIs0 ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
            const btVector3 v = toBt(hitter.velBefore) + toBt(hitter.angBefore).cross(at - com) - held.bt->getLinearVelocity();
            into = -side * p.m_normalWorldOnB;
            approach = v.dot(into);
        }
        if (!touched || mass * std::max<btScalar>(approach, 0.f) < bk->breakMomentum) return;
        // Whatever stopped it against the held body this step (a contact, a predictive contact of
        // the continuous sweep) took its speed along the normal: that is given back, less what the
        // break absorbs, and its spin as it was.
        const btVector3 vHeld = held.bt->getLinearVelocity();
        const btVector3 vAfter = hitter.bt->getLinearVelocity();
        const btScalar was = (toBt(hitter.velBefore) - vHeld).dot(into), now = (vAfter - vHeld).dot(into);
        const btScalar absorbed = std::clamp<btScalar>(bk->absorbedSpeed, 0.f, std::max<btScalar>(was, 0.f));
        hitter.bt->setLinearVelocity(vAfter + into * (std::max<btScalar>(was - now, 0.f) - absorbed));
        hitter.bt->setAngularVelocity(toBt(hitter.angBefore));
        hitter.bt->activate(true);
        bk->broken = true;
        breaking_.emplace_back(bk);
    });
}

// After the events are collected, so the hit still reports as a contact; before they go out, so
// the hooks find the prop loose.
void PhysicsWorld::releaseBroken() {
    for (const Ref<Breakable>& r : breaking_)
        if (Breakable* bk = r.get())
            if (Rigidbody* rb = liveRigidbodyOf(bk->object())) rb->setKinematic(false);
    breaking_.clear();
}

// Bullet's own sweep only handles single convex shapes; bodies here are compounds. Each solid
// part of a fast body is swept from where the step began to where it ended, and the body is put
// back at the first hit. It keeps its velocity, so the next step's contact stops it at the wall
// (and the contact's event sees the speed it came in at).
void PhysicsWorld::sweepFastBodies() {
    constexpr btScalar kAllowedPenetration = 0.04f;  // metres, as Bullet's own sweep allows
    constexpr btScalar kPutBackDepth = 0.02f;        // metres into the surface hit, within that
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        const btCollisionObject* self;
        btVector3 motion;
        Callback(const btCollisionObject* s, const btVector3& m)
            : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), self(s), motion(m) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (proxy->m_clientObject == self) return false;
            return ClosestConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            if (!r.m_hitCollisionObject->hasContactResponse()) return m_closestHitFraction;
            // Sliding along a surface, or already touching it, is the contacts' business.
            const btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.dot(motion) >= -kAllowedPenetration || r.m_hitFraction <= 0.f) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    for (PhysicsBody* bp : dynamic_) {
        PhysicsBody& b = *bp;
        if (!b.dynamic() || b.ccdApplied != CollisionDetection::Continuous || !b.inWorld) continue;
        const btTransform from = b.poseBefore;
        const btTransform to = b.bt->getWorldTransform();
        const btVector3 motion = to.getOrigin() - from.getOrigin();
        if (motion.length() <= b.minHalfExtent) continue;
        auto* compound = static_cast<btCompoundShape*>(b.shape.get());
        btScalar best = 1.f;
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            auto* child = compound->getChildShape(i);
            if (!child->isConvex()) continue;
            const btTransform& local = compound->getChildTransform(i);
            // Translation only: the part keeps its end orientation along the sweep.
            const btTransform end = to * local;
            btTransform start = end;
            start.setOrigin(end.getOrigin() - motion);
            Callback cb(b.bt.get(), motion);
            cb.m_collisionFilterGroup = b.group;
            cb.m_collisionFilterMask = b.mask & ~groups::Trigger;
            world_->convexSweepTest(static_cast<btConvexShape*>(child), start, end, cb, 0.f);
            if (cb.hasHit()) best = std::min(best, cb.m_closestHitFraction);
        }
        if (best >= 1.f) continue;
        // Put back a little into the surface: the next step must start with a contact, which
        // stops the body at a wall or pushes a loose prop away. Left short of it, no contact
        // forms, the body moves in again and is put back again: held there for good at full speed.
        const btScalar len = motion.length();
        const btScalar back = std::min<btScalar>(1.f, best + kPutBackDepth / len);
        btTransform at = to;
        at.setOrigin(from.getOrigin() + motion * back);
        b.bt->setWorldTransform(at);
        b.bt->setInterpolationWorldTransform(at);
        world_->updateSingleAabb(b.bt.get());
    }
}

// ---- events ----

void PhysicsWorld::collectEvents() {
    auto pointVel = [](const PhysicsBody* b, vec3 p, bool before) -> vec3 {
        if (!b || b->kind != PhysicsBody::Kind::Rigid || !b->bt) return vec3(0.f);
        // A kinematic body's velocity is that of this step's motion, known only after it.
        before = before && !b->kinematicApplied;
        const vec3 com = fromBt(b->bt->getCenterOfMassPosition());
        const vec3 v = before ? b->velBefore : fromBt(b->bt->getLinearVelocity());
        const vec3 w = before ? b->angBefore : fromBt(b->bt->getAngularVelocity());
        return v + glm::cross(w, p - com);
    };
    forEachTouching(*dispatcher_, [&](btPersistentManifold* m, int np, PhysicsBody* b0, PhysicsBody* b1) {
        const bool t0 = b0->kind == PhysicsBody::Kind::Trigger, t1 = b1->kind == PhysicsBody::Kind::Trigger;
        if (t0 || t1) {
            for (int j = 0; j < np; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                if (p.getDistance() >= 0.f) continue;
                Collider* c0 = b0->partAt(p.m_index0);
                Collider* c1 = b1->partAt(p.m_index1);
                if (!c0 || !c1) continue;
                Collider* trig = t0 ? c0 : c1;
                Collider* other = t0 ? c1 : c0;
                if (t0 && t1 && keyOf(c1->handle()) < keyOf(c0->handle())) std::swap(trig, other);
                const auto key = std::make_pair(keyOf(trig->handle()), keyOf(other->handle()));
                auto [it, inserted] = zones_.try_emplace(key, ZonePair{trig, other, step_, false});
                if (!inserted && it->second.seen == step_) continue;
                it->second.seen = step_;
                if (inserted) {
                    Event e{Event::Type::ZoneEnter, trig, other, {}, {}};
                    events_.push_back(std::move(e));
                }
            }
            return;
        }
        int deepest = -1;
        for (int j = 0; j < np; ++j)
            if (m->getContactPoint(j).getDistance() <= kContactSlop &&
                (deepest < 0 || m->getContactPoint(j).getDistance() < m->getContactPoint(deepest).getDistance()))
                deepest = j;
        if (deepest < 0) return;
        const auto key = std::make_pair(std::min(b0->id, b1->id), std::max(b0->id, b1->id));
        auto [it, inserted] = contacts_.try_emplace(key, ContactPair{step_});
        if (!inserted && it->second.seen == step_) return;  // several manifolds of one pair
        it->second.seen = step_;
        const btManifoldPoint& first = m->getContactPoint(deepest);
        Collider* c0 = b0->partAt(first.m_index0);
        Collider* c1 = b1->partAt(first.m_index1);
        if (!c0 || !c1) return;
        Event e{inserted ? Event::Type::Contact : Event::Type::ContactStay, c0, c1, {}, {}};
        std::vector<int> order{deepest};
        for (int j = 0; j < np && static_cast<int>(order.size()) < kMaxContactPoints; ++j)
            if (j != deepest && m->getContactPoint(j).getDistance() <= kContactSlop) order.push_back(j);
        for (int j : order) {
            const btManifoldPoint& p = m->getContactPoint(j);
            const vec3 pt = (fromBt(p.getPositionWorldOnA()) + fromBt(p.getPositionWorldOnB())) * 0.5f;
            const vec3 nB = fromBt(p.m_normalWorldOnB);  // from body1 toward body0
            e.forA.contacts.push_back({pt, nB, p.getDistance()});
            e.forB.contacts.push_back({pt, -nB, p.getDistance()});
        }
        const vec3 at = e.forA.contacts.front().point;
        const vec3 v0 = pointVel(b0, at, inserted), v1 = pointVel(b1, at, inserted);
        e.forA.collider = c1;
        e.forA.rigidbody = b1->kind == PhysicsBody::Kind::Rigid ? b1->rigidbody.get() : nullptr;
        e.forA.relativeVelocity = v1 - v0;
        e.forB.collider = c0;
        e.forB.rigidbody = b0->kind == PhysicsBody::Kind::Rigid ? b0->rigidbody.get() : nullptr;
        e.forB.relativeVelocity = v0 - v1;
        events_.push_back(std::move(e));
    });
    for (auto it = zones_.begin(); it != zones_.end();) {
        if (it->second.seen == step_) {
            ++it;
            continue;
        }
        if (it->second.reported) events_.push_back(Event{Event::Type::ZoneExit, it->second.trigger, it->second.other, {}, {}});
        it = zones_.erase(it);
    }
    for (auto it = contacts_.begin(); it != contacts_.end();) it = it->second.seen == step_ ? std::next(it) : contacts_.erase(it);
}

void PhysicsWorld::colliderGone(Collider& c) {
    const uint64_t k = keyOf(c.handle());
    std::vector<Event> exits;
    for (auto it = zones_.begin(); it != zones_.end();) {
        if (it->first.first == k || it->first.second == k) {
            if (it->second.reported) exits.push_back(Event{Event::Type::ZoneExit, it->second.trigger, it->second.other, {}, {}});
            it = zones_.erase(it);
        } else {
            ++it;
        }
    }
    if (exits.empty()) return;
    for (auto& e : exits) events_.push_back(std::move(e));
    // Outside the step's dispatch the exits go out now, while the collider still exists.
    if (!dispatching_) dispatchEvents();
}

namespace {
// The objects that hear about a collider: its own, and its rigid body's when that is a parent.
template <class F>
void forReceivers(Collider& self, F&& f) {
    Object& own = self.object();
    Rigidbody* rb = self.attachedRigidbody();
    ObjectRef bodyObj = rb && &rb->object() != &own ? &rb->object() : nullptr;
    ObjectRef ownRef = &own;
    auto each = [&](Object* o) {
        if (!o) return;
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->isActiveAndEnabled()) f(*c);
        }
    };
    each(ownRef.get());
    each(bodyObj.get());
}
}  // namespace

void PhysicsWorld::deliver(const Event& e) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) return;
    switch (e.type) {
        case Event::Type::ZoneEnter: {
            auto it = zones_.find(std::make_pair(keyOf(a->handle()), keyOf(b->handle())));
            if (it == zones_.end()) return;  // gone before its turn came
            if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) {
                // Never reported, so never left: it may enter again once live.
                zones_.erase(it);
                return;
            }
            it->second.reported = true;
            forReceivers(*a, [&](Component& c) { c.onZoneEnter(*b); });
            if (Collider* b2 = e.b.get(); b2) forReceivers(*b2, [&](Component& c) { if (Collider* a2 = e.a.get()) c.onZoneEnter(*a2); });
            break;
        }
        case Event::Type::ZoneExit:
            forReceivers(*a, [&](Component& c) { c.onZoneExit(*b); });
            if (Collider* b2 = e.b.get(); b2) forReceivers(*b2, [&](Component& c) { if (Collider* a2 = e.a.get()) c.onZoneExit(*a2); });
            break;
        case Event::Type::Contact:
        case Event::Type::ContactStay: {
            if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) return;
            const bool stay = e.type == Event::Type::ContactStay;
            forReceivers(*a, [&](Component& c) { stay ? c.onContactStay(e.forA) : c.onContact(e.forA); });
            if (!e.a.get() || !e.b.get()) return;
            forReceivers(*b, [&](Component& c) { stay ? c.onContactStay(e.forB) : c.onContact(e.forB); });
            break;
        }
    }
}

void PhysicsWorld::dispatchEvents() {
    if (dispatching_) return;
    dispatching_ = true;
    while (!events_.empty()) {
        Event e = std::move(events_.front());
        events_.pop_front();
        deliver(e);
    }
    dispatching_ = false;
}

// ---- queries ----

namespace {
// What a ray or sweep found, as the game reads it; false when the object is not one of ours.
bool fillHit(const btCollisionObject* object, int child, const btVector3& point, const btVector3& normal, float distance,
             RaycastHit& hit) {
    auto* body = object ? static_cast<PhysicsBody*>(object->getUserPointer()) : nullptr;
    if (!body) return false;
    hit.collider = body->partAt(child);
    hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    hit.point = fromBt(point);
    hit.normal = normal.length2() > 1e-12f ? fromBt(normal.normalized()) : vec3(0.f);
    hit.distance = distance;
    return hit.collider != nullptr;
}

// The game's ray filter on top of Bullet's closest hit: triggers only when asked for, the
// ignored body's colliders never, and the shape child of the hit kept. Built after sync(), when
// the ignored rigid body's Bullet body is the one in the world.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const PhysicsBody* ignore = nullptr;
    bool triggers = false;
    int child = -1;
    RayCallback(const btVector3& a, const btVector3& b, uint32_t mask, const Rigidbody* ign)
        : ClosestRayResultCallback(a, b), ignore(ign ? ign->body() : nullptr), triggers((mask & layers::Trigger) != 0) {
        m_collisionFilterGroup = groups::Query;
        m_collisionFilterMask = static_cast<int>(mask & (layers::Dynamic | layers::Kinematic | layers::Static | layers::Trigger));
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        if (ignore) {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (co && co->getUserPointer() == ignore) return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (!triggers && !r.m_collisionObject->hasContactResponse()) return m_closestHitFraction;
        child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart < 0 ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

bool validRay(vec3 dir, float maxDist) {
    const float len = glm::length(dir);
    return len >= 1e-9f && maxDist > 0.f && std::isfinite(maxDist) && std::isfinite(len);
}
}  // namespace

bool PhysicsWorld::raycast(vec3 origin, vec3 dir, float maxDist, RaycastHit& hit, uint32_t mask, const Rigidbody* ignore) {
    hit = RaycastHit{};
    if (!validRay(dir, maxDist)) return false;
    sync();
    const btVector3 from = toBt(origin), to = toBt(origin + dir / glm::length(dir) * maxDist);
    RayCallback cb(from, to, mask, ignore);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    return fillHit(cb.m_collisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDist, hit);
}

// Bullet's walk keeps the nearest hit, the first one met on a tie; it is the only answer that
// depends on the order the candidates come in. Each candidate here is tested against a bound just
// past the nearest hit so far, so that a tie shows; on a tie between two bodies the ray is cast
// again by Bullet's own walk.
bool PhysicsWorld::raycastIndexed(vec3 origin, vec3 dir, float maxDist, RaycastHit& hit, uint32_t mask,
                                  const Rigidbody* ignore) {
    hit = RaycastHit{};
    if (!validRay(dir, maxDist)) return false;
    sync();
    const btVector3 from = toBt(origin), to = toBt(origin + dir / glm::length(dir) * maxDist);
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
    RayCallback cb(from, to, mask, ignore);
    struct Best {
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1.f;
        btVector3 point, normal;
        int child = -1;
    } best;
    bool tie = false;
    const bool indexed = broadphase_->forEachRayCandidate(from, to, cb.m_collisionFilterGroup, cb.m_collisionFilterMask, [&](btBroadphaseProxy* proxy) {
        if (!cb.needsCollision(proxy)) return;
        auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
        cb.m_collisionObject = nullptr;
        cb.m_closestHitFraction = best.object ? std::nextafter(best.fraction, btScalar(2)) : btScalar(1);
        btCollisionWorld::rayTestSingle(fromT, toT, co, co->getCollisionShape(), co->getWorldTransform(), cb);
        if (!cb.m_collisionObject) return;
        if (best.object && cb.m_closestHitFraction >= best.fraction) {
            tie = true;
            return;
        }
        best = Best{cb.m_collisionObject, cb.m_closestHitFraction, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.child};
        tie = false;
    });
    if (!indexed || tie) return raycast(origin, dir, maxDist, hit, mask, ignore);
    if (!best.object) return false;
    return fillHit(best.object, best.child, best.point, best.normal, best.fraction * maxDist, hit);
}

bool PhysicsWorld::sphereCast(vec3 origin, float radius, vec3 dir, float maxDist, RaycastHit& hit, const Rigidbody* ignore,
                              uint32_t mask) {
    hit = RaycastHit{};
    const float len = glm::length(dir);
    if (len < 1e-9f || !(maxDist > 0.f) || !std::isfinite(maxDist) || !std::isfinite(len) || !(radius > 0.f)) return false;
    sync();
    const vec3 to = origin + dir / len * maxDist;
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        const Rigidbody* ignore = nullptr;
        bool triggers = false;
        int child = -1;
        Callback(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (ignore) {
                auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                auto* body = co ? static_cast<const PhysicsBody*>(co->getUserPointer()) : nullptr;
                if (body && body->rigidbody.get() == ignore) return false;
            }
            return ClosestConvexResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            if (!triggers && !r.m_hitCollisionObject->hasContactResponse()) return m_closestHitFraction;
            // Touching at the start says nothing about the way ahead.
            if (r.m_hitFraction <= 0.f) return m_closestHitFraction;
            child = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart < 0 ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
        }
    } cb(toBt(origin), toBt(to));
    cb.ignore = ignore;
    cb.triggers = (mask & layers::Trigger) != 0;
    cb.m_collisionFilterGroup = groups::Query;
    cb.m_collisionFilterMask = static_cast<int>(mask & (layers::Dynamic | layers::Kinematic | layers::Static | layers::Trigger));
    btSphereShape sphere(radius);
    btTransform from = btTransform::getIdentity(), end = btTransform::getIdentity();
    from.setOrigin(toBt(origin));
    end.setOrigin(toBt(to));
    world_->convexSweepTest(&sphere, from, end, cb, 0.f);
    if (!cb.hasHit()) return false;
    return fillHit(cb.m_hitCollisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDist, hit);
}

// ---- Physics ----

Object* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }

bool Physics::raycast(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                      const Rigidbody* ignore) {
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, hit, layerMask, ignore);
}

bool Physics::sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance, RaycastHit& hit, const Rigidbody* ignore,
                         uint32_t layerMask) {
    return PhysicsWorld::get().sphereCast(origin, radius, direction, maxDistance, hit, ignore, layerMask);
}

bool Physics::raycastIndexed(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                             const Rigidbody* ignore) {
    return PhysicsWorld::get().raycastIndexed(origin, direction, maxDistance, hit, layerMask, ignore);
}

bool Physics::raycast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask) {
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, hit, layerMask);
}

vec3 Physics::gravity() { return PhysicsWorld::get().gravity(); }
void Physics::setGravity(vec3 g) { PhysicsWorld::get().setGravity(g); }
int Physics::bodyCount() {
    PhysicsWorld::get().sync();
    return PhysicsWorld::get().bodyCount();
}

}  // namespace kerb
