// Vehicle models built in code: every style is a closed, outward-facing body inside its size,
// dense enough to dent and with a side view of its own; wheels are closed; and in the driving
// scene the driven car wears its built body, dents it and lights its brake lamps.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "look/VehicleModel.h"
#include "look/VehicleShapes.h"
#include "platform/core/Mesh.h"
#include "platform/render/LensFlare.h"
#include "platform/render/MeshDetail.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Store.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "state/Keys.h"
#include "vehicle/MeshDamage.h"

namespace kerb::test {
namespace {

const char* const kStyles[] = {"hatch", "sedan", "pickup", "coupe", "suv", "wagon"};
const vec3 kSize(1.8f, 0.7f, 4.2f);

double volume(const Mesh& m) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        v += glm::dot(m.vertices[m.indices[i]], glm::cross(m.vertices[m.indices[i + 1]], m.vertices[m.indices[i + 2]])) / 6.0;
    return v;
}

// Every edge used once each way: no holes, no flipped faces.
bool closedAndConsistent(const Mesh& m) {
    std::map<std::pair<int64_t, int64_t>, int> edges;
    auto key = [&](uint32_t i) {
        const vec3 p = glm::round(m.vertices[i] * 1e4f);  // split vertices of one point count as one
        return (int64_t(p.x) * 73856093) ^ (int64_t(p.y) * 19349663) ^ (int64_t(p.z) * 83492791);
    };
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const int64_t a = key(m.indices[i + e]), b = key(m.indices[i + (e + 1) % 3]);
            if (a != b) ++edges[{a, b}];
        }
    for (const auto& [e, n] : edges)
        if (edges.count({e.second, e.first}) == 0 || edges.at({e.second, e.first}) != n) return false;
    return true;
}

// The side view: the top of the body at nine points along its length.
std::vector<float> sideView(const Mesh& m) {
    std::vector<float> top(9, -1.f);
    for (const vec3& v : m.vertices) {
        const int k = std::clamp(static_cast<int>((v.z / kSize.z + 0.5f) * 9.f), 0, 8);
        top[k] = std::max(top[k], v.y);
    }
    return top;
}

TEST(VehicleShapesTest, EveryStyleIsAClosedDentableBodyWithASideViewOfItsOwn) {
    std::vector<std::vector<float>> views;
    WheelArches arches;
    for (const char* name : kStyles) {
        SCOPED_TRACE(name);
        BodyStyle style;
        ASSERT_TRUE(BodyStyle::named(name, style));
        auto m = makeVehicleBody(style, kSize, arches);
        EXPECT_TRUE(closedAndConsistent(*m));
        const vec3 ext = m->bounds.extents * 2.f;
        EXPECT_GT(volume(*m), 0.3 * ext.x * ext.y * ext.z);  // outward, and a solid, not a shell
        EXPECT_LE(ext.x, kSize.x + 1e-3f);
        EXPECT_LE(ext.z, kSize.z + 1e-3f);
        EXPECT_EQ(m->uvs.size(), m->vertices.size());
        // A dent of the default range on a door moves a patch of vertices, not a corner or two.
        int near = 0;
        for (const vec3& v : m->vertices)
            if (glm::length(v - vec3(kSize.x * 0.5f, 0.f, 0.4f)) < 0.5f) ++near;
        EXPECT_GE(near, 20);
        // The wheels show through their arches: the body's edge rises over each axle.
        float sideOverAxle = 1e9f, sideBetween = 1e9f;
        for (const vec3& v : m->vertices) {
            if (v.x < kSize.x * 0.45f) continue;
            if (std::abs(v.z - 1.3f) < 0.1f) sideOverAxle = std::min(sideOverAxle, v.y);
            if (std::abs(v.z) < 0.2f) sideBetween = std::min(sideBetween, v.y);
        }
        EXPECT_GT(sideOverAxle, sideBetween + 0.15f);
        views.push_back(sideView(*m));
    }
    for (size_t a = 0; a < views.size(); ++a)
        for (size_t b = a + 1; b < views.size(); ++b) {
            float diff = 0.f;
            for (size_t k = 0; k < views[a].size(); ++k) diff += std::abs(views[a][k] - views[b][k]);
            EXPECT_GT(diff, 0.5f) << kStyles[a] << " and " << kStyles[b] << " look alike from the side";
        }
    BodyStyle fallback;
    EXPECT_FALSE(BodyStyle::named("tank", fallback));
}

TEST(VehicleShapesTest, WheelIsClosedAndItsSpokesShowItTurning) {
    auto m = makeVehicleWheel({0.7f, 0.25f, 0.7f});
    EXPECT_TRUE(closedAndConsistent(*m));
    EXPECT_NEAR(volume(*m), 3.14159 * 0.35 * 0.35 * 0.25, 0.01);
    // Round the face, the parts change: spokes and gaps, not one plain disc.
    std::set<float> cellsOnFace;
    for (size_t i = 0; i < m->vertices.size(); ++i)
        if (m->vertices[i].x > 0.12f && glm::length(vec2(m->vertices[i].y, m->vertices[i].z)) < 0.2f) cellsOnFace.insert(m->uvs[i].x);
    EXPECT_GE(cellsOnFace.size(), 2u);
}

class VehicleModelSceneTest : public ShippedScenesTest {};

TEST_F(VehicleModelSceneTest, DrivenCarWearsItsBuiltBodyDentsItAndLightsItsBrakeLamps) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::info.write(1);
    keys::Vehicle.write(5);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(2);
    Object* car = World::get().find("Cars/Vehicle5");
    ASSERT_TRUE(car && car->activeInHierarchy());
    Object* body = World::get().find("Cars/Vehicle5/body");
    ASSERT_TRUE(body);
    auto* model = body->getComponent<VehicleModel>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->style, "suv");
    auto* filter = body->getComponent<MeshFilter>();
    const auto mesh = filter->mesh();
    ASSERT_GT(mesh->vertices.size(), 500u);
    auto* damage = body->getComponent<MeshDamage>();
    ASSERT_TRUE(damage);
    ASSERT_FALSE(damage->meshfilters.empty());
    EXPECT_EQ(damage->meshfilters.front().get(), filter);  // the dents land on the built body
    const std::vector<vec3> before = mesh->vertices;
    damage->OnMeshForce(body->transformPoint({0.9f, 0.f, 0.4f}), 1.f);
    ASSERT_EQ(filter->mesh()->vertices.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (glm::length(filter->mesh()->vertices[i] - before[i]) > 1e-3f) ++moved;
    EXPECT_GE(moved, 20);
    EXPECT_EQ(mesh->vertices, before);  // a body of that make shared with another car stays whole

    auto* lamps = World::get().find("Cars/Vehicle5/body/TailLamps")->getComponent<MeshRenderer>();
    auto* lights = car->getComponent<VehicleLights>();
    ASSERT_TRUE(lamps && lights);
    auto* controller = car->getComponent<VehicleController>();
    auto glowing = [&] {
        int on = 0;
        for (LensFlare* f : lamps->object().getComponentsInChildren<LensFlare>()) on += f->isActiveAndEnabled();
        return on;
    };
    frames(1);
    EXPECT_EQ(lamps->color, lights->tailColor);
    EXPECT_EQ(glowing(), 0);
    controller->brakeInput = 1.f;
    lights->onFrame();
    EXPECT_EQ(lamps->color, lights->brakeColor);
    EXPECT_EQ(glowing(), 2);
    controller->brakeInput = 0.f;
    lights->onFrame();
    EXPECT_EQ(lamps->color, lights->tailColor);
    EXPECT_EQ(glowing(), 0);
}

// Far cars are drawn from coarser copies: at the grids they are drawn with most, each keeps well
// under half its triangles and nearly all its volume.
TEST(VehicleShapesTest, CoarseCopiesOfBodiesAndWheelsKeepTheirShape) {
    const WheelArches arches;
    struct Case {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        int cells;
    };
    std::vector<Case> cases;
    for (const char* style : kStyles) {
        BodyStyle s;
        ASSERT_TRUE(BodyStyle::named(style, s));
        cases.push_back({style, makeVehicleBody(s, kSize, arches), 16});
    }
    cases.push_back({"wheel", makeVehicleWheel(vec3(0.7f, 0.25f, 0.7f)), 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Mesh> coarse = coarseMesh(*c.mesh, c.cells);
        ASSERT_TRUE(coarse);
        EXPECT_LT(coarse->indices.size(), c.mesh->indices.size() * 45 / 100);
        EXPECT_GT(volume(*coarse), volume(*c.mesh) * 0.85);
        EXPECT_LT(volume(*coarse), volume(*c.mesh) * 1.01);
    }
}

}  // namespace
}  // namespace kerb::test
