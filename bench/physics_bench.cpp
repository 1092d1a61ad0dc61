// One fixed physics step of a driving scene: a player car on raycast wheels, 20 kinematic traffic
// cars moved by code, 300 static boxes and 20 trigger volumes. Through the engine (World::frame
// at the fixed step: component hooks, body sync, Bullet, write-back, zone and contact events)
// against the same world built and stepped with bare Bullet in the same run. Goal: under 1.5x.
#include <benchmark/benchmark.h>

#include "BenchRecorder.h"
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "BenchEngine.h"

namespace {

using namespace kerb;

// Both worlds advance by this step, 50 steps to a simulated second, so changing it changes the two
// sides together.
constexpr float kStep = 0.02f;
constexpr int kStatics = 300, kTraffic = 20, kTriggers = 20;
constexpr float kCruise = 10.f;  // m/s the player holds while circling

// The player circles about (0, 0, -17) (steering right from heading +x); the static boxes stand
// on a grid outside that circle, the triggers on it, the traffic lanes beyond it.
vec3 staticPos(int i) {
    // The list is built on the first call and kept, so both worlds get identical spots. The grid
    // fills column by column from x = -120 and reaches 300 spots in the column at x = 16. The two
    // filters leave 544 of the 961 cells, so a kStatics above that would index past the end.
    static const std::vector<vec3> spots = [] {
        std::vector<vec3> out;
        for (int gx = -15; gx <= 15 && static_cast<int>(out.size()) < kStatics; ++gx)
            for (int gz = -15; gz <= 15 && static_cast<int>(out.size()) < kStatics; ++gz) {
                const vec3 p(gx * 8.f, 1.f, gz * 8.f - 17.f);
                if (glm::length(vec3(p.x, 0.f, p.z + 17.f)) > 30.f && p.z < 15.f) out.push_back(p);
            }
        return out;
    }();
    return spots[static_cast<size_t>(i)];
}
vec3 triggerPos(int i) {
    // Neighbours are 18 degrees apart on a radius of 17. Index 0 lands at (0, 1, 0), right where
    // the player starts, and index 10 at (0, 1, -34).
    const float a = 6.2831853f * static_cast<float>(i) / kTriggers;
    return {std::sin(a) * 17.f, 1.f, std::cos(a) * 17.f - 17.f};
}
vec3 trafficPos(int i, double t) {
    return {static_cast<float>(std::sin(t * 0.5 + i)) * 20.f, 0.8f, 30.f + i * 6.f};
}
struct WheelSpot {
    vec3 pos;
    bool front;
};
// Front wheels must come first: BareWorld::step() steers wheels 0 and 1 and drives wheels 2 and 3
// by index.
const WheelSpot kWheels[4] = {{{-0.8f, 0.35f, 1.3f}, true}, {{0.8f, 0.35f, 1.3f}, true},
                              {{-0.8f, 0.35f, -1.3f}, false}, {{0.8f, 0.35f, -1.3f}, false}};

// ---- through the engine ----

class TrafficMover : public Component {
public:
    int index = 0;
    double t = 0.0;
    void onPhysicsStep() override {
        // Time advances before the move, in the same order as BareWorld::step(), so step n puts
        // the traffic at the same place on both sides.
        t += kStep;
        object().setPosition(trafficPos(index, t));
    }
};

// Holds a constant steer and switches the throttle fully on below kCruise and off at or above it.
// Both references must be set before the first physics step, since they are used unchecked.
class Cruise : public Component {
public:
    Ref<VehicleStandardInput> in;
    Ref<VehicleController> car;
    void onPhysicsStep() override {
        in.get()->SetSteerInput(0.3f);
        in.get()->SetRaceInput(car.get()->speed() < kCruise ? 1.f : 0.f);
    }
};

void buildEngineWorld() {
    World& w = World::get();
    kerb::bench::engine().reset();
    Time::setFixedDelta(kStep);
    auto box = [&](const std::string& name, vec3 pos, vec3 size, bool trigger, Object* parent = nullptr) {
        Object* o = w.createObject(name, parent);
        o->setPosition(pos);
        auto* c = o->addComponent<BoxCollider>();
        // This is the full edge length, while btBoxShape takes half extents: {2, 2, 2} here
        // matches btVector3(1, 1, 1) in BareWorld.
        c->size = size;
        c->isTrigger = trigger;
        return o;
    };
    box("Ground", {0, -0.5f, 0}, {600, 1, 600}, false);
    for (int i = 0; i < kStatics; ++i) box("Static" + std::to_string(i), staticPos(i), {2, 2, 2}, false);
    for (int i = 0; i < kTriggers; ++i) box("Zone" + std::to_string(i), triggerPos(i), {4, 4, 4}, true);
    for (int i = 0; i < kTraffic; ++i) {
        Object* o = box("Traffic" + std::to_string(i), trafficPos(i, 0.0), {1.8f, 1.4f, 4.f}, false);
        o->addComponent<Rigidbody>()->isKinematic = true;
        o->addComponent<TrafficMover>()->index = i;
    }
    Object* car = w.createObject("Player");
    car->setPosition({0, 0.6f, 0});
    car->setEulerAngles({0, 90, 0});
    auto* rb = car->addComponent<Rigidbody>();
    rb->mass = 1200.f;
    rb->centerOfMass = {0, 0.15f, 0};
    rb->collisionDetection = CollisionDetection::Continuous;
    // The second placement makes the offset count from the car, which by now is raised and turned
    // 90 degrees.
    box("body", {0, 0.55f, 0}, {1.8f, 0.7f, 4.2f}, false, car)->setLocalPosition({0, 0.55f, 0});
    for (const WheelSpot& s : kWheels) {
        Object* wo = w.createObject("Wheel", car);
        wo->setLocalPosition(s.pos);
        wo->addComponent<WheelCollider>();
    }
    auto* vc = car->addComponent<VehicleController>();
    auto* in = car->addComponent<VehicleStandardInput>();
    in->target = vc;
    auto* cruise = car->addComponent<Cruise>();
    cruise->in = in;
    cruise->car = vc;
    // Two simulated seconds bring the car up from rest outside the timed loop. BareWorld's
    // constructor runs the same 100 steps.
    for (int i = 0; i < 100; ++i) kerb::bench::engine().frame(kStep);
}

// The library may call this several times with growing iteration counts, so each call builds its
// world anew and clears it after reading the counters.
void engineStep(benchmark::State& state) {
    buildEngineWorld();
    for (auto _ : state) kerb::bench::engine().frame(kStep);
    // Both worlds must be doing the same work: the player circling at its cruising speed.
    Object* car = World::get().find("Player");
    state.counters["speed"] = car->getComponent<VehicleController>()->speed();
    state.counters["bodies"] = Physics::bodyCount();
    kerb::bench::engine().reset();
}
BENCHMARK(engineStep)->Unit(benchmark::kMicrosecond);

// ---- bare Bullet ----

struct BareWorld {
    // Declaration order matters. The world holds pointers to the four members above it, and
    // destruction runs in reverse, so the vehicle goes before the bodies and the bodies before
    // their shapes.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> traffic;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRigidBody* chassis = nullptr;
    double t = 0.0;
    int overlaps = 0;

    // Zero mass makes the body static. The flags have to be set before addRigidBody, which picks
    // the collision group from them: static and kinematic bodies are not paired with each other,
    // so triggers meet just the chassis.
    btRigidBody* add(btCollisionShape* shape, float mass, const btTransform& at, int flags) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        auto b = std::make_unique<btRigidBody>(ci);
        b->setWorldTransform(at);
        b->setCollisionFlags(b->getCollisionFlags() | flags);
        world.addRigidBody(b.get());
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }
    btTransform at(vec3 p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); }

    BareWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(300, 0.5f, 300)));
        add(shapes.back().get(), 0, at({0, -0.5f, 0}), 0);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
        for (int i = 0; i < kStatics; ++i) add(shapes[1].get(), 0, at(staticPos(i)), 0);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(2, 2, 2)));
        for (int i = 0; i < kTriggers; ++i) add(shapes[2].get(), 0, at(triggerPos(i)), btCollisionObject::CF_NO_CONTACT_RESPONSE);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.7f, 2.f)));
        for (int i = 0; i < kTraffic; ++i) {
            btRigidBody* b = add(shapes[3].get(), 0, at(trafficPos(i, 0.0)), btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setActivationState(DISABLE_DEACTIVATION);
            traffic.push_back(b);
        }
        auto compound = std::make_unique<btCompoundShape>();
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.35f, 2.1f)));
        // Bullet puts the centre of mass at the body's origin, so everything shifts down by the
        // engine car's 0.15: the box from 0.55 to 0.4, the wheels from 0.35 to 0.2. The start
        // height becomes 0.6 + 0.15 = 0.75.
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0)), shapes.back().get());
        btTransform start(btQuaternion(btVector3(0, 1, 0), 1.5707963f), btVector3(0, 0.75f, 0));
        chassis = add(compound.get(), 1200.f, start, 0);
        shapes.push_back(std::move(compound));
        // Vehicle forces do not wake a sleeping body, so the chassis must stay active.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        // The sweep starts once a step moves the chassis more than 0.35 m. At 10 m/s it moves 0.2
        // m, so cruising stays below that.
        chassis->setCcdMotionThreshold(0.35f);
        chassis->setCcdSweptSphereRadius(0.28f);
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        btRaycastVehicle::btVehicleTuning tuning;
        // Bullet multiplies the suspension force by the chassis mass, so stiffness and damping are
        // divided by it here: 35000 / 1200 is about 29.2.
        tuning.m_suspensionStiffness = 35000.f / 1200.f;
        tuning.m_suspensionDamping = tuning.m_suspensionCompression = 4500.f / 1200.f;
        tuning.m_frictionSlip = 1.5f;
        tuning.m_maxSuspensionTravelCm = 30.f;
        tuning.m_maxSuspensionForce = 1200.f * 9.81f * 10.f;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        // As an action, the vehicle is updated inside stepSimulation, so step() need not call it.
        world.addAction(vehicle.get());
        for (const WheelSpot& s : kWheels) {
            btWheelInfo& wi = vehicle->addWheel(btVector3(s.pos.x, s.pos.y - 0.15f, s.pos.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                0.3f, 0.35f, tuning, s.front);
            wi.m_rollInfluence = 0.1f;
        }
        for (int i = 0; i < 100; ++i) step();
    }

    // Traffic and controls are set first, then the world steps, then the overlaps are counted from
    // the manifolds that step left. The throttle therefore reacts to the speed after the previous
    // step.
    void step() {
        t += kStep;
        for (int i = 0; i < kTraffic; ++i) {
            const vec3 p = trafficPos(i, t);
            traffic[static_cast<size_t>(i)]->setWorldTransform(at(p));
        }
        const float speed = vehicle->getCurrentSpeedKmHour() / 3.6f;
        for (int i = 0; i < 2; ++i) vehicle->setSteeringValue(0.3f * 0.52f, i);
        for (int i = 2; i < 4; ++i) vehicle->applyEngineForce(speed < kCruise ? 3000.f : 0.f, i);
        // Zero substeps makes Bullet take the given time as one whole step, with no accumulator or
        // interpolation.
        world.stepSimulation(kStep, 0, kStep);
        // What any user of triggers must do: look for overlapping points with no-response bodies.
        overlaps = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getBody0()->hasContactResponse() && m->getBody1()->hasContactResponse()) continue;
            for (int j = 0; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() < 0) {
                    // Manifolds can also hold points that are close but still apart, so just
                    // negative distances count. The break counts a pair once, however many points
                    // it has.
                    ++overlaps;
                    break;
                }
        }
    }
    ~BareWorld() {
        // Members are destroyed after this body runs, bodies before the world. The world's own
        // destructor walks the objects still registered, so they must be taken out while they
        // exist.
        world.removeAction(vehicle.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

void bulletStep(benchmark::State& state) {
    auto bare = std::make_unique<BareWorld>();
    for (auto _ : state) {
        bare->step();
        // Keeps the compiler from dropping the overlap scan, whose result is otherwise unread.
        benchmark::DoNotOptimize(bare->overlaps);
    }
    state.counters["speed"] = bare->vehicle->getCurrentSpeedKmHour() / 3.6f;
    state.counters["bodies"] = bare->world.getNumCollisionObjects();
}
BENCHMARK(bulletStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    kerb::bench::engine();  // registers every module
    kerb::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kerb::bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    // The names must match the registered functions. A benchmark filter can leave one out, and
    // then no ratio is printed. Times come in microseconds, the unit set at registration, hence
    // the division by 1e3 for milliseconds.
    const auto* e = recorder.find("engineStep");
    const auto* b = recorder.find("bulletStep");
    if (e && b)
        std::printf("physics step through the engine: %.3f ms, bare Bullet %.3f ms: %.2fx (goal under 1.5x)\n",
                    e->GetAdjustedRealTime() / 1e3, b->GetAdjustedRealTime() / 1e3,
                    e->GetAdjustedRealTime() / b->GetAdjustedRealTime());
    return 0;
}
