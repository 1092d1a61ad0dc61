/*
 * Checks how the speed and angle of a contact become a force, how that force pushes mesh vertices
 * away from the impact point, and how the component applies this to the meshes of a car. The force
 * and deform tests call static functions on hand-made meshes and need no engine. The fixture tests
 * build objects, run one frame so that the component can begin and collect its meshes and range,
 * and only then send OnMeshForce. Many of them use a single vertex 0.25 from the impact, which
 * full force moves by 0.75 to x = 1.
 */
#include "vehicle/MeshDamage.h"

#include <gtest/gtest.h>

#include "platform/core/Mesh.h"
#include "../platform/core/CoreFixture.h"
#include "TestEngine.h"

namespace kerb {
namespace {

using test::CoreTest;

// The expected values follow one rule: shrink the vertical speed to a tenth, divide the length by
// 50, stop at 1 and multiply by how well the normal points to the centre. 25 m/s gives 25 / 50 =
// 0.5, and with a normal at 60 degrees 0.5 * 0.5 = 0.25. A vertical 30 gives 3 / 50 = 0.06.
TEST(MeshDamageForce, FromRelativeVelocityAndAlignment) {
    struct Case {
        const char* what;
        vec3 relativeVelocity;
        vec3 normal;
        float expected;
    };
    // The contact sits 1 m from the centre along -x, so the way to the centre is +x.
    const Case cases[] = {
        {"horizontal 25 m/s, normal at the centre", {25, 0, 0}, {1, 0, 0}, 0.5f},
        {"the sign of the velocity does not matter", {-25, 0, 0}, {1, 0, 0}, 0.5f},
        {"50 m/s is full force", {0, 0, 50}, {1, 0, 0}, 1.f},
        {"faster is still full force", {90, 0, 0}, {1, 0, 0}, 1.f},
        {"vertical 30 m/s counts as 3", {0, -30, 0}, {1, 0, 0}, 0.06f},
        {"normal pointing away gives nothing", {25, 0, 0}, {-1, 0, 0}, 0.f},
        {"normal across the way to the centre gives nothing", {25, 0, 0}, {0, 0, 1}, 0.f},
        {"normal at 60 degrees halves it", {25, 0, 0}, {0.5f, 0, 0.8660254f}, 0.25f},
    };
    // The centre is away from the origin, so a force worked out from the bare contact position
    // instead of the way to the centre would not match.
    const vec3 centre(3, 1, -2), point = centre - vec3(1, 0, 0);
    for (const auto& c : cases)
        EXPECT_NEAR(MeshDamage::impactForce(c.relativeVelocity, point, c.normal, centre, 0.1f, 50.f), c.expected, 1e-5f)
            << c.what;
}

// One vertex per case at a known distance from the impact point (at the origin).
Mesh lineOfVertices(const std::vector<vec3>& pts) {
    // The mesh gets positions and no triangles, so tests built on it say nothing about normals.
    Mesh m;
    m.vertices = pts;
    return m;
}

// The push is the largest move times the force times (1 - squared distance / squared range). With
// the default range of 0.5 a vertex 0.25 away gets 1 - 0.0625 / 0.25 = 0.75.
TEST(MeshDamageDeform, FalloffIsLinearInTheSquaredDistance) {
    struct Case {
        const char* what;
        vec3 vertex;
        float force;
        vec3 expected;
    };
    const Case cases[] = {
        {"0.25 away at full force moves 0.75 away", {0.25f, 0, 0}, 1.f, {1.f, 0, 0}},
        {"0.25 away at half force moves 0.375", {0, 0, -0.25f}, 0.5f, {0, 0, -0.625f}},
        {"force above 1 counts as 1", {0, 0.25f, 0}, 3.f, {0, 1.f, 0}},
        {"negative force moves nothing", {0.25f, 0, 0}, -1.f, {0.25f, 0, 0}},
        {"exactly at the range does not move", {0.5f, 0, 0}, 1.f, {0.5f, 0, 0}},
        {"beyond the range does not move", {0, 0.7f, 0}, 1.f, {0, 0.7f, 0}},
        {"at the impact point has no direction", {0, 0, 0}, 1.f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Mesh m = lineOfVertices({c.vertex});
        // The default frame leaves mesh, owner and world coordinates the same, so the cases can be
        // written in one set of numbers.
        MeshDamage::deform(m, MeshDamage::Frame{}, vec3(0.f), c.force, MeshDamage::Shape{});
        EXPECT_NEAR(glm::distance(m.vertices[0], c.expected), 0.f, 1e-5f) << c.what;
    }
}

TEST(MeshDamageDeform, WorksInTheFramesOfMeshAndOwner) {
    // The mesh filter and its owner stand at x = 10, turned a quarter round: a vertex whose
    // world position is 0.25 from the impact point moves 0.75 further away in world space.
    MeshDamage::Frame fr;
    fr.meshPositionWS = fr.ownerPositionWS = vec3(10, 0, 0);
    fr.meshRotationWS = fr.ownerRotationWS = quatFromEulerDeg({0, 90, 0});
    Mesh m = lineOfVertices({{0, 0, 1}});  // local +z is world +x
    const vec3 before = fr.meshPositionWS + fr.meshRotationWS * m.vertices[0];
    ASSERT_NEAR(glm::distance(before, vec3(11, 0, 0)), 0.f, 1e-5f);
    // The push is found in world space and has to be turned back into mesh space before it is
    // added. Without that turn the vertex would move along local +x, which is world -z here, and
    // end beside the expected point.
    EXPECT_EQ(MeshDamage::deform(m, fr, vec3(10.75f, 0, 0), 1.f, MeshDamage::Shape{}), 1u);
    const vec3 after = fr.meshPositionWS + fr.meshRotationWS * m.vertices[0];
    EXPECT_NEAR(glm::distance(after, vec3(11.75f, 0, 0)), 0.f, 1e-4f);
    EXPECT_EQ(m.version, 1u);
}

TEST(MeshDamageDeform, OwnerScaleCountsForTheDistanceButNotForTheDisplacement) {
    MeshDamage::Frame fr;
    // World distances are 0.125 * 2 = 0.25 and 0.3 * 2 = 0.6. The second vertex is beyond the
    // range of 0.5 although its mesh coordinate alone would be inside it. The push is added
    // unscaled: 0.125 + 0.75 = 0.875.
    fr.ownerScale = vec3(2.f);
    Mesh m = lineOfVertices({{0.125f, 0, 0}, {0.3f, 0, 0}});  // world 0.25 and 0.6 away
    MeshDamage::deform(m, fr, vec3(0.f), 1.f, MeshDamage::Shape{});
    EXPECT_NEAR(m.vertices[0].x, 0.875f, 1e-5f);  // +0.75 in mesh units
    EXPECT_FLOAT_EQ(m.vertices[1].x, 0.3f);
}

TEST(MeshDamageDeform, DirectionManipulatorTurnsThePushTowardTheCentre) {
    // Owner centre at the origin; a vertex straight above the impact point would go up with 0,
    // and flat toward the centre (-x) with 1.
    MeshDamage::Frame fr;
    Mesh m = lineOfVertices({{1.f, 0.25f, 0}});
    MeshDamage::Shape sh;
    sh.dirManipulator = 1.f;
    // The vertex is 0.25 from the impact and so moves 0.75, from x = 1 to 0.25. Its height stays,
    // because the way to the centre is taken without its vertical part.
    MeshDamage::deform(m, fr, vec3(1, 0, 0), 1.f, sh);
    EXPECT_NEAR(glm::distance(m.vertices[0], vec3(0.25f, 0.25f, 0)), 0.f, 1e-5f);

    // Length and direction are blended separately: lengths 2 and 4 give 3, and the direction lies
    // midway between up and -x.
    const vec3 half = MeshDamage::slerpVector({0, 2, 0}, {-4, 0, 0}, 0.5f);
    EXPECT_NEAR(glm::length(half), 3.f, 1e-5f);
    EXPECT_NEAR(glm::dot(glm::normalize(half), glm::normalize(vec3(-1, 1, 0))), 1.f, 1e-5f);
    // Comparing a value with itself fails only for NaN, which a slerp between exactly opposite
    // vectors can easily produce by dividing by a zero sine.
    EXPECT_EQ(MeshDamage::slerpVector({0, 0, 1}, {0, 0, -1}, 0.5f).z, MeshDamage::slerpVector({0, 0, 1}, {0, 0, -1}, 0.5f).z);
    // Opposite vectors have no single midway direction, so only the length is fixed.
    EXPECT_NEAR(glm::length(MeshDamage::slerpVector({0, 0, 1}, {0, 0, -1}, 0.5f)), 1.f, 1e-5f);
}

// Runs the same hits with and without an adjacency, then compares the first mesh with bounds and
// normals recomputed from scratch. The positions must match exactly, since otherwise the later
// comparisons would be between different shapes.
TEST(MeshDamageDeform, BoundsAndNormalsMatchAFullRecompute) {
    auto box = makePrimitive("subdividedBox", vec3(2, 1, 4), 12);
    Mesh full = *box;
    const uint32_t version0 = box->version;
    // Starts empty and is handed to all three calls, so the later hits run with whatever the
    // earlier ones left in it.
    MeshDamage::Adjacency adj;
    const MeshDamage::Shape sh{1.f, 0.36f, 0.f};
    // The first two hits lie close together, so their dents overlap and vertices are moved twice;
    // the third is at the far end of the box.
    const vec3 hits[] = {{1.f, 0.2f, 1.f}, {0.9f, 0.3f, 1.2f}, {0.f, 0.5f, -2.f}};
    for (const vec3& hit : hits) {
        EXPECT_GT(MeshDamage::deform(*box, MeshDamage::Frame{}, hit, 0.8f, sh, &adj), 0u);
        MeshDamage::deform(full, MeshDamage::Frame{}, hit, 0.8f, sh, nullptr);
    }
    ASSERT_EQ(box->vertices, full.vertices);
    Mesh ref = full;
    ref.recalculateBounds();
    ref.recalculateNormals();
    EXPECT_EQ(box->bounds.center, ref.bounds.center);
    EXPECT_EQ(box->bounds.extents, ref.bounds.extents);
    // Normals get a tolerance, since sums of floats may differ slightly with the order of adding.
    for (size_t i = 0; i < ref.normals.size(); ++i)
        ASSERT_NEAR(glm::distance(box->normals[i], ref.normals[i]), 0.f, 1e-5f) << "vertex " << i;
    // The version rises once per call that moves something, not once per vertex. The check inside
    // the loop made sure that each of the three calls did.
    EXPECT_EQ(box->version, version0 + 3);
}

TEST(MeshDamageDeform, AgreesWithTheVertexByVertexRuleOnALargeMesh) {
    // A cloud of 1,001 points (not a multiple of four) about a moved, turned, scaled owner with
    // a mesh filter of its own pose; compared with the rule applied one vertex at a time.
    Mesh m;
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps by definition, which this generator relies on; the division brings
    // the result into 0 to 1. The fixed seed lets a failure be repeated.
    auto rnd = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.f; };
    // 1,001 points are 250 groups of four and one left over, so code working in fours has to
    // handle its remainder too.
    for (int i = 0; i < 1001; ++i) m.vertices.push_back(vec3(rnd() * 2 - 1, rnd() - 0.5f, rnd() * 4 - 2));
    MeshDamage::Frame fr;
    fr.ownerPositionWS = vec3(5, 1, -3);
    fr.ownerRotationWS = quatFromEulerDeg({0, 30, 0});
    fr.ownerScale = vec3(1.2f, 0.9f, 1.1f);
    // Mesh and owner differ in position and rotation on purpose: mixing up the two poses would go
    // unnoticed if they were equal.
    fr.meshPositionWS = vec3(5.2f, 1.1f, -3);
    fr.meshRotationWS = quatFromEulerDeg({5, 40, 0});
    const MeshDamage::Shape sh{0.8f, 0.49f, 0.3f};
    // The impact is a point inside the cloud, taken through the same transform as the vertices, so
    // that plenty of them lie within its reach of 0.7, the root of 0.49.
    const vec3 origin = fr.meshPositionWS + fr.meshRotationWS * (vec3(0.5f, 0.2f, 0.7f) * fr.ownerScale);
    const float force = 0.7f;

    // Must be worked out before deform is called, which changes the mesh in place.
    std::vector<vec3> expected = m.vertices;
    size_t expectMoved = 0;
    for (vec3& v : expected) {
        // Vertices go to world space with the mesh's own pose but the owner's scale.
        const vec3 w = fr.meshPositionWS + fr.meshRotationWS * (v * fr.ownerScale);
        const vec3 d = w - origin;
        if (glm::dot(d, d) >= sh.sqrRange) continue;
        const float amount = sh.maxMoveDelta * force * (1.f - glm::dot(d, d) / sh.sqrRange);
        vec3 flat = fr.ownerPositionWS - w;
        flat.y = 0.f;
        // The way back uses the owner's rotation, not the mesh's, and does not divide by the
        // scale. The direction is normalized first, so its length has no effect on the amount.
        v += glm::inverse(fr.ownerRotationWS) * (MeshDamage::safeNormalize(MeshDamage::slerpVector(d, flat, sh.dirManipulator)) * amount);
        ++expectMoved;
    }
    // Guards against a cloud in which hardly anything is hit, where the comparison would prove
    // little.
    ASSERT_GT(expectMoved, 20u);
    EXPECT_EQ(MeshDamage::deform(m, fr, origin, force, sh), expectMoved);
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(glm::distance(m.vertices[i], expected[i]), 0.f, 1e-5f) << i;
    // No bounds were computed when the points were added, so they must come from deform and cover
    // the unmoved points as well as the moved ones.
    Mesh ref = m;
    ref.recalculateBounds();
    EXPECT_EQ(m.bounds.center, ref.bounds.center);
    EXPECT_EQ(m.bounds.extents, ref.bounds.extents);
}

class MeshDamageTest : public CoreTest {};

TEST_F(MeshDamageTest, DentsEveryActiveMeshOrOnlyTheListedOnes) {
    auto build = [](bool listOne) {
        Object* car = world().createObject("car");
        Object* body = world().createObject("body", car);
        Object* wheel = world().createObject("wheel", car);
        Object* spare = world().createObject("spare", car);
        std::vector<MeshFilter*> f;
        for (Object* o : {car, body, wheel, spare}) {
            auto* mf = o->addComponent<MeshFilter>();
            // Each object gets a mesh of its own, so a moved vertex shows exactly which filter was
            // dented.
            mf->setMesh(std::make_shared<Mesh>(lineOfVertices({{0.25f, 0, 0}})));
            f.push_back(mf);
        }
        // Has to happen before the first frame, in which the component gathers the filters of
        // active objects.
        spare->setActive(false);
        auto* dmg = car->addComponent<MeshDamage>();
        // A list that is filled before the component begins replaces the search through the
        // children, and even the owner's own mesh is then left out.
        if (listOne) dmg->optionalMeshList = {Ref<MeshFilter>(f[1])};
        return std::pair{dmg, f};
    };
    {
        auto [dmg, f] = build(false);
        frames(1);
        ASSERT_EQ(dmg->meshfilters.size(), 3u);
        EXPECT_EQ(dmg->meshfilters[1].get(), f[1]);
        // The first three numbers are the impact point in world space and the last is the force,
        // the same call as the two-argument form used further down.
        dmg->OnMeshForce(vec4(0, 0, 0, 1));
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i]->mesh()->vertices[0].x, 1.f) << i;
        EXPECT_FLOAT_EQ(f[3]->mesh()->vertices[0].x, 0.25f);
    }
    test::engine().reset();
    {
        auto [dmg, f] = build(true);
        frames(1);
        dmg->OnMeshForce(vec3(0.f), 1.f);
        EXPECT_FLOAT_EQ(f[0]->mesh()->vertices[0].x, 0.25f);
        EXPECT_FLOAT_EQ(f[1]->mesh()->vertices[0].x, 1.f);
        EXPECT_FLOAT_EQ(f[2]->mesh()->vertices[0].x, 0.25f);
    }
}

// Called by name (console, messages) with the four numbers x, y, z and force.
TEST_F(MeshDamageTest, OnMeshForceIsCallableByNameWithFourNumbers) {
    Object* car = world().createObject("car");
    auto* mf = car->addComponent<MeshFilter>();
    mf->setMesh(std::make_shared<Mesh>(lineOfVertices({{0.25f, 0, 0}})));
    auto* dmg = car->addComponent<MeshDamage>();
    frames(1);
    // The method table must offer the form with one Vec4 argument, as a call by name passes a
    // single value; the list of four numbers is converted to it.
    const MethodInfo* m = dmg->type().method("OnMeshForce");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->arg, ArgKind::Vec4);
    std::vector<Variant> xyzForce;
    for (double d : {0.0, 0.0, 0.0, 1.0}) xyzForce.push_back(Variant::number(d));
    EXPECT_TRUE(dmg->callMethod("OnMeshForce", Variant::ofList(std::move(xyzForce))));
    EXPECT_FLOAT_EQ(mf->mesh()->vertices[0].x, 1.f);
}

// Both filters are given the very same mesh object, so writing the dent straight into it would
// show on the second car too.
TEST_F(MeshDamageTest, DentingOneCarLeavesAnotherThatSharedItsMeshAlone) {
    auto model = std::make_shared<Mesh>(lineOfVertices({{0.25f, 0, 0}}));
    Object* a = world().createObject("a");
    Object* b = world().createObject("b");
    a->addComponent<MeshFilter>()->setMesh(model);
    b->addComponent<MeshFilter>()->setMesh(model);
    auto* dmg = a->addComponent<MeshDamage>();
    frames(1);
    dmg->OnMeshForce(vec3(0.f), 1.f);
    EXPECT_FLOAT_EQ(a->getComponent<MeshFilter>()->mesh()->vertices[0].x, 1.f);
    EXPECT_FLOAT_EQ(b->getComponent<MeshFilter>()->mesh()->vertices[0].x, 0.25f);
}

// Cars built alike share their primitive until the first dent, which copies it for the hit car.
TEST_F(MeshDamageTest, DentingACarOfASharedPrimitiveLeavesTheOthersWhole) {
    // Same primitive and same size each time, which is what lets the cars share one mesh.
    auto car = [&](const char* name) {
        Object* o = world().createObject(name);
        auto* f = o->addComponent<MeshFilter>();
        f->primitive = "subdividedBox";
        f->size = {2, 1, 4};
        return o;
    };
    Object* hit = car("hit");
    Object* other = car("other");
    auto* dmg = hit->addComponent<MeshDamage>();
    other->addComponent<MeshDamage>();
    frames(1);
    const std::shared_ptr<const Mesh> shared = other->getComponent<MeshFilter>()->mesh();
    // Compares pointers, not contents: both filters must hold the same mesh object.
    ASSERT_EQ(hit->getComponent<MeshFilter>()->mesh(), shared);  // nothing copied before a dent
    // A copy of the values, so that a change made inside the shared mesh would be noticed.
    const std::vector<vec3> shape = shared->vertices;
    dmg->OnMeshForce(vec3(20.f, 0.f, 0.f), 1.f);  // out of reach: nothing moves, nothing is copied
    EXPECT_EQ(hit->getComponent<MeshFilter>()->mesh(), shared);
    dmg->OnMeshForce(vec3(1.f, 0.2f, 2.f), 1.f);
    EXPECT_NE(hit->getComponent<MeshFilter>()->mesh()->vertices, shape);
    EXPECT_EQ(other->getComponent<MeshFilter>()->mesh(), shared);
    EXPECT_EQ(shared->vertices, shape);
    // A car built after the dent also gets the whole shape, so the dent did not reach the
    // primitive that new cars are given.
    EXPECT_EQ(car("later")->getComponent<MeshFilter>()->mesh()->vertices, shape);
}

TEST_F(MeshDamageTest, RangeIsFixedWhenTheComponentBegins) {
    Object* car = world().createObject("car");
    auto* mf = car->addComponent<MeshFilter>();
    mf->setMesh(std::make_shared<Mesh>(lineOfVertices({{0.25f, 0, 0}, {0.7f, 0, 0}})));
    auto* dmg = car->addComponent<MeshDamage>();
    frames(1);
    // The default range of 0.5 is squared once, when the component begins.
    EXPECT_FLOAT_EQ(dmg->sqrDemRange, 0.25f);
    // Comes too late to count. With a range of 2 the vertex at 0.7 would move, and the one at 0.25
    // would go to about 1.23 instead of 1.
    dmg->demolutionRange = 2.f;
    dmg->OnMeshForce(vec3(0.f), 1.f);
    EXPECT_FLOAT_EQ(mf->mesh()->vertices[0].x, 1.f);
    EXPECT_FLOAT_EQ(mf->mesh()->vertices[1].x, 0.7f);
}

}  // namespace
}  // namespace kerb
