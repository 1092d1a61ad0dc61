// The grid-found ray against Bullet's own: over random scenes that move, switch bodies off and on,
// come and go between rays, both must give the same collider, point, normal and distance.
#include <gtest/gtest.h>

#include <random>

#include "PhysicsFixture.h"
#include "platform/core/Mesh.h"
#include "platform/physics/MeshCollider.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Scenes are drawn from one random source, so a seed repeats the same choices. A destroyed thing
// leaves a null in objects, and whoever reads a slot must check for it.
class RayIndexTest : public PhysicsTest {
protected:
    std::mt19937 rng;
    std::vector<Object*> objects;
    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Gives 0 to n - 1, so n must be at least 1; picking from objects needs a list that is not
    // empty.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    vec3 inArea(float half, float y0, float y1) { return {uni(-half, half), uni(y0, y1), uni(-half, half)}; }
    quat anyTurn() {
        // One turn in three is none, which keeps some boxes aligned with the axes. The 0.01 added
        // to y keeps an all-zero draw from being normalized.
        return pick(3) == 0 ? quat(1, 0, 0, 0) : glm::angleAxis(uni(0.f, 6.3f), glm::normalize(inArea(1.f, -1.f, 1.f) + vec3(0, 0.01f, 0)));
    }

    // One random thing: static boxes, spheres and meshes, triggers, kinematic bodies of one to
    // three boxes, falling balls, and now and then an exact copy of an earlier box (a tie).
    Object* addThing(float half) {
        // Destroyed things keep their slot, so the size only grows within a seed and no two things
        // share a name.
        const std::string name = "T" + std::to_string(objects.size());
        Object* o = nullptr;
        switch (pick(8)) {
            case 0:
            case 1:
                o = staticBox(name, inArea(half, -1.f, 4.f), vec3(uni(0.1f, 6.f), uni(0.1f, 4.f), uni(0.1f, 20.f)));
                o->setRotation(anyTurn());
                break;
            case 2: {
                o = world().createObject(name);
                o->setPosition(inArea(half, -1.f, 4.f));
                o->addComponent<SphereCollider>()->radius = uni(0.2f, 3.f);
                break;
            }
            case 3: {
                o = world().createObject(name);
                o->setPosition(inArea(half, -1.f, 3.f));
                o->setRotation(anyTurn());
                auto* mf = o->addComponent<MeshFilter>();
                mf->primitive = pick(2) ? "ramp" : "box";
                mf->size = vec3(uni(1.f, 8.f), uni(0.5f, 3.f), uni(1.f, 12.f));
                o->addComponent<MeshCollider>();
                break;
            }
            case 4:
                o = staticBox(name, inArea(half, -1.f, 4.f), vec3(uni(1.f, 8.f)), true);
                break;
            case 5: {
                o = world().createObject(name);
                o->setPosition(inArea(half, 0.f, 2.f));
                o->setRotation(glm::angleAxis(uni(0.f, 6.3f), kUp));
                auto* rb = o->addComponent<Rigidbody>();
                rb->isKinematic = true;
                rb->useGravity = false;
                const int parts = 1 + pick(3);
                for (int p = 0; p < parts; ++p) {
                    // The first box sits on the body's own object and the others on children
                    // without a Rigidbody, so rays that hit different colliders must still report
                    // the same body.
                    Object* part = p == 0 ? o : world().createObject(name + "p" + std::to_string(p), o);
                    // Only children are offset; for part 0 this would move the body itself.
                    if (p) part->setLocalPosition(inArea(2.f, -0.5f, 1.f));
                    auto* c = part->addComponent<BoxCollider>();
                    c->size = vec3(uni(0.5f, 2.f), uni(0.5f, 1.5f), uni(1.f, 4.5f));
                    c->center = vec3(0, uni(0.f, 0.8f), 0);
                }
                break;
            }
            case 6:
                o = ball(name, inArea(half, 1.f, 6.f), uni(0.2f, 1.f));
                break;
            default: {
                // Copies the first plain static box in the list at its present pose, so repeated
                // draws can pile several boxes on one spot. Their faces lie at equal distances,
                // and both rays must then settle on the same collider. If no such box exists, a
                // new 2 m one is made.
                for (Object* prev : objects)
                    if (prev && prev->getComponent<BoxCollider>() && !prev->getComponent<Rigidbody>() &&
                        !prev->getComponent<BoxCollider>()->isTrigger) {
                        o = staticBox(name, prev->position(), prev->getComponent<BoxCollider>()->size);
                        o->setRotation(prev->rotation());
                        break;
                    }
                if (!o) o = staticBox(name, inArea(half, 0.f, 2.f), vec3(2.f));
            }
        }
        objects.push_back(o);
        return o;
    }

    // Moves, switches off and on, destroys and adds a few things.
    void shake(float half) {
        for (int i = 0; i < 6; ++i) {
            // The draw may land on an emptied slot, which uses up the turn, so a shake can make
            // fewer than six changes.
            Object* o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))];
            if (!o) continue;
            switch (pick(5)) {
                case 0:
                case 1:  // a short drive, or a jump
                    // Two moves in three stay within 0.4 m on x and z; the others jump by up to
                    // half of half, which is 20 m per axis when half is 40.
                    o->setPosition(o->position() + (pick(3) ? inArea(0.4f, -0.05f, 0.05f) : inArea(half * 0.5f, -1.f, 1.f)));
                    if (pick(2)) o->setRotation(glm::angleAxis(uni(-0.2f, 0.2f), kUp) * o->rotation());
                    break;
                case 2:
                    o->setActive(!o->activeSelf());
                    break;
                case 3:
                    world().destroy(o);
                    // Empties the slot at once so that no later draw reaches the destroyed object,
                    // and keeps the list's length.
                    std::replace(objects.begin(), objects.end(), o, static_cast<Object*>(nullptr));
                    break;
                default:
                    addThing(half);
            }
        }
    }

    // Gives up after eight draws without a body and returns null, in which case the ray is cast
    // with nothing to ignore.
    Rigidbody* anyBody() {
        for (int tries = 0; tries < 8; ++tries)
            if (Object* o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))])
                if (auto* rb = o->getComponent<Rigidbody>()) return rb;
        return nullptr;
    }

    struct Tally {
        int rays = 0, hits = 0, longRays = 0;
    };

    // A failed ASSERT leaves only this method, so the caller has to check for it. The tally runs
    // on across calls.
    void compareRays(float half, int n, Tally& t) {
        // The default mask stands twice and is drawn for two rays in five.
        static const uint32_t masks[] = {layers::DefaultRaycast, layers::DefaultRaycast, layers::Static,
                                         layers::Dynamic | layers::Kinematic, layers::DefaultRaycast | layers::Trigger};
        for (int i = 0; i < n; ++i) {
            vec3 origin = inArea(half, 0.f, 3.f);
            vec3 dir;
            // Of five kinds, 0 points anywhere, 1 and 2 aim at a thing from near it, and 3 and 4
            // run level. An aimed ray that draws an emptied slot runs level too.
            const int kind = pick(5);
            if (kind == 0) {
                dir = inArea(1.f, -1.f, 1.f);  // anywhere, down and up too
            } else if (Object* o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))]; o && kind <= 2) {
                origin = o->position() + inArea(6.f, -1.f, 2.f);  // toward a thing, from near it
                dir = o->position() - origin;
            } else {
                dir = vec3(uni(-1.f, 1.f), 0.f, uni(-1.f, 1.f));  // level, as traffic looks
                // One level ray in four runs exactly along z or x, so its other two components are
                // zero.
                if (pick(4) == 0) dir = pick(2) ? vec3(0, 0, 1) : vec3(1, 0, 0);
            }
            const float length = pick(10) == 0 ? uni(20.f, 200.f) : uni(0.3f, 12.f);
            const uint32_t mask = masks[pick(5)];
            const Rigidbody* ignore = pick(3) == 0 ? anyBody() : nullptr;
            RaycastHit a, b;
            const bool ha = Physics::raycast(origin, dir, length, a, mask, ignore);
            const bool hb = Physics::raycastIndexed(origin, dir, length, b, mask, ignore);
            ++t.rays;
            t.longRays += length > 20.f;
            ASSERT_EQ(ha, hb) << "ray " << t.rays;
            // When both miss there is no hit to compare.
            if (!ha) continue;
            ++t.hits;
            ASSERT_EQ(a.collider, b.collider) << "ray " << t.rays;
            ASSERT_EQ(a.rigidbody, b.rigidbody);
            ASSERT_NEAR(a.distance, b.distance, 1e-6f);
            ASSERT_NEAR(glm::length(a.point - b.point), 0.f, 1e-5f);
            ASSERT_NEAR(glm::length(a.normal - b.normal), 0.f, 1e-5f);
        }
    }
};

TEST_F(RayIndexTest, AnswersAsBulletsOwnRayOverRandomScenesThatChangeBetweenRays) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        test::engine().reset();
        // The pointers belong to the scene just reset, so they must go before new things are
        // added.
        objects.clear();
        rng.seed(seed);
        const float half = seed % 2 ? 40.f : 120.f;  // crowded, and spread over many cells
        // Left out of objects, so shake cannot move or destroy it and addThing cannot copy it. Its
        // top is at -0.5 + 1 / 2 = 0.
        staticBox("Ground", vec3(0, -0.5f, 0), vec3(4000, 1, 400));  // one of the boxes every query reads
        for (int i = 0; i < 60; ++i) addThing(half);
        Tally t;
        // Round 0 casts its rays into a scene that has not been stepped at all.
        for (int round = 0; round < 40; ++round) {
            // Half of the rounds ask right after the changes, before the step takes them in.
            if (round % 2) steps(1 + pick(3));
            compareRays(half, 60, t);
            // Stops at the first mismatch and adds the seed and round, which are needed to find
            // the same scene again.
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed << " round " << round;
                return;
            }
            shake(half);
        }
        // A full seed casts 40 * 60 = 2400 rays, so more than 240 must hit. Without this, two rays
        // that both missed everything would count as agreement.
        EXPECT_GT(t.hits, t.rays / 10) << "seed " << seed << ": the rays must meet things often";
        EXPECT_GT(t.longRays, 0);
    }
}

TEST_F(RayIndexTest, ABodySwitchedOffBetweenStepsIsGoneForTheNextRay) {
    // The near faces are at z = 4.5 and z = 6.5, both within the 8 m ray, so Front hides Back.
    Object* front = staticBox("Front", vec3(0, 0.5f, 5), vec3(2, 1, 1));
    Object* back = staticBox("Back", vec3(0, 0.5f, 7), vec3(2, 1, 1));
    steps(3);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycastIndexed(vec3(0, 0.5f, 0), kForward, 8.f, hit));
    EXPECT_EQ(hit.object(), front);
    // No step follows before the next ray: switching off has to show at once, while the move
    // further down waits for a step.
    front->setActive(false);
    ASSERT_TRUE(Physics::raycastIndexed(vec3(0, 0.5f, 0), kForward, 8.f, hit));
    EXPECT_EQ(hit.object(), back);
    back->setPosition(vec3(30, 0.5f, 7));  // moved by code: Bullet takes it in at the next step
    EXPECT_TRUE(Physics::raycastIndexed(vec3(0, 0.5f, 0), kForward, 8.f, hit));
    steps(1);
    // Front is still off and Back has left, so nothing remains on the old line.
    EXPECT_FALSE(Physics::raycastIndexed(vec3(0, 0.5f, 0), kForward, 8.f, hit));
    EXPECT_TRUE(Physics::raycastIndexed(vec3(30, 0.5f, 0), kForward, 8.f, hit));
}

}  // namespace
}  // namespace kerb::test
