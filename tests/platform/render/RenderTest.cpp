// Camera maths, primitives and the CPU draw list; nothing here needs a GL context.
#include <cmath>

#include "../core/CoreFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Mesh.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Textures.h"
#include "platform/ui/Image.h"

namespace kerb::test {
namespace {

using RenderTest = CoreTest;

TEST_F(RenderTest, WorldToScreenInTheEnginesLeftHandedSpace) {
    Application::setScreenSize(1280, 720);
    Object* o = world().createObject("Cam");
    auto* cam = o->addComponent<Camera>();
    const vec3 ahead = cam->worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, 640.f, 0.01f);
    EXPECT_NEAR(ahead.y, 360.f, 0.01f);
    EXPECT_NEAR(ahead.z, 10.f, 1e-4f);
    EXPECT_GT(cam->worldToScreenPoint({1, 0, 10}).x, 640.f);  // +X is to the right
    EXPECT_GT(cam->worldToScreenPoint({0, 1, 10}).y, 360.f);  // +Y is up the screen
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0.f);    // behind the camera
    // A point on the top edge of a 60 degree view.
    EXPECT_NEAR(cam->worldToScreenPoint({0, 10.f * std::tan(glm::radians(30.f)), 10}).y, 720.f, 0.05f);
    // Turned by yaw 90 the camera looks along +X.
    o->setEulerAngles({0, 90, 0});
    const vec3 p = cam->worldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(p.x, 640.f, 0.01f);
    EXPECT_NEAR(p.z, 10.f, 1e-4f);
    const Camera::Ray r = cam->screenPointToRay({640, 360});
    EXPECT_NEAR(r.direction.x, 1.f, 1e-4f);
    const vec3 back = cam->screenToWorldPoint({p.x, p.y, p.z});
    EXPECT_NEAR(glm::length(back - vec3(10, 0, 0)), 0.f, 1e-3f);
}

TEST_F(RenderTest, MainCameraPrefersTheTagThenAnyActiveCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = world().createObject("A")->addComponent<Camera>();
    Object* tagged = world().createObject("B");
    tagged->setTag("MainCamera");
    auto* main = tagged->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    tagged->setActive(false);
    EXPECT_EQ(Camera::main(), first);
    first->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, PrimitivesAreClosedOutwardFacingAndSized) {
    // A closed mesh whose faces all point outward encloses a positive volume equal to the
    // solid's; one face turned inward or missing changes it.
    const float hexagon = 3.f * std::sqrt(3.f) / 2.f * 0.25f;  // area of a 6-sided section of radius 0.5
    struct Case {
        const char* name;
        vec3 size;
        float volume;  // negative: open, faces up
    };
    for (Case c : {Case{"box", {2, 1, 3}, 6.f}, Case{"subdividedBox", {2, 1, 3}, 6.f}, Case{"cylinder", {1, 2, 1}, 2.f * hexagon},
                   Case{"ramp", {2, 1, 4}, 4.f}, Case{"rampCorner", {2, 1, 4}, 8.f / 3.f}, Case{"road", {4, 0.2f, 20}, 16.f}, Case{"plane", {10, 0, 10}, -1.f}}) {
        SCOPED_TRACE(c.name);
        auto m = makePrimitive(c.name, c.size, 6);
        ASSERT_FALSE(m->indices.empty());
        if (std::string(c.name) != "cylinder") {
            EXPECT_NEAR(glm::length(m->bounds.extents * 2.f - c.size), 0.f, 1e-4f);
        }
        double volume = 0.0;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            const vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], d = m->vertices[m->indices[i + 2]];
            volume += glm::dot(a, glm::cross(b, d)) / 6.0;
            if (c.volume < 0.f) { ASSERT_GT(glm::cross(b - a, d - a).y, 0.f); }
        }
        if (c.volume > 0.f) { EXPECT_NEAR(volume, c.volume, 1e-3); }
    }
    // Dense enough to dent: a dent of radius 0.5 on a 2 m box face moves several vertices.
    auto dense = makePrimitive("subdividedBox", {2, 2, 2}, 8);
    int near = 0;
    for (const vec3& v : dense->vertices)
        if (glm::length(v - vec3(0, 0, -1)) < 0.5f) ++near;
    EXPECT_GE(near, 5);
    EXPECT_TRUE(makePrimitive("teapot", {1, 1, 1}, 4)->vertices.empty());
    EXPECT_FALSE(makePrimitive("box", {NAN, -1, 1}, 4)->vertices.empty());
}

TEST_F(RenderTest, FiltersOfOneShapeShareAMeshUntilOneWritesIt) {
    auto filter = [&](const char* name, const char* primitive, vec3 size, int segments = 8) {
        auto* f = world().createObject(name)->addComponent<MeshFilter>();
        f->primitive = primitive;
        f->size = size;
        f->segments = segments;
        return f;
    };
    MeshFilter* a = filter("A", "box", {2, 1, 3});
    MeshFilter* b = filter("B", "box", {2, 1, 3});
    frames(1);
    EXPECT_EQ(a->mesh(), b->mesh());
    EXPECT_FALSE(a->ownsMesh());
    EXPECT_EQ(a->mesh()->vertices, makePrimitive("box", {2, 1, 3}, 8)->vertices);
    // Anything that makes the mesh differ makes another one.
    EXPECT_NE(filter("Size", "box", {2, 1, 3.0001f})->mesh(), a->mesh());
    EXPECT_NE(filter("Kind", "subdividedBox", {2, 1, 3})->mesh(), a->mesh());
    EXPECT_NE(filter("Cyl6", "cylinder", {1, 2, 1}, 6)->mesh(), filter("Cyl8", "cylinder", {1, 2, 1}, 8)->mesh());
    // The first write copies: the others, and filters made later, keep the shape.
    const std::shared_ptr<const Mesh> shared = b->mesh();
    const std::vector<vec3> shape = shared->vertices;
    Mesh& own = a->editableMesh();
    own.vertices[0] += vec3(0, 0, -0.5f);
    own.markChanged();
    EXPECT_TRUE(a->ownsMesh());
    EXPECT_NE(a->mesh(), shared);
    EXPECT_EQ(&a->editableMesh(), &own);  // copied once
    EXPECT_EQ(b->mesh()->vertices, shape);
    EXPECT_EQ(filter("Later", "box", {2, 1, 3})->mesh(), shared);
    // A mesh set in code is the filter's own.
    auto* c = filter("Code", "", vec3(1.f));
    auto m = std::make_shared<Mesh>();
    c->setMesh(m);
    EXPECT_TRUE(c->ownsMesh());
    EXPECT_EQ(&c->editableMesh(), m.get());
}

TEST_F(RenderTest, DrawListHoldsWhatIsSwitchedOnWithWorldMatrices) {
    Object* a = world().createObject("A");
    a->setPosition({1, 2, 3});
    a->addComponent<MeshFilter>()->primitive = "box";
    auto* r = a->addComponent<MeshRenderer>();
    r->color = {1, 0, 0, 1};
    Object* b = world().createObject("B");
    b->addComponent<MeshFilter>()->primitive = "box";
    b->addComponent<MeshRenderer>()->setEnabled(false);
    frames(1);
    SceneDrawList list;
    buildDrawList(list);
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(list.meshes[0].model[3], vec4(1, 2, 3, 1));
    EXPECT_EQ(list.meshes[0].color, vec4(1, 0, 0, 1));
    a->setActive(false);
    buildDrawList(list);
    EXPECT_TRUE(list.meshes.empty());
}

TEST_F(RenderTest, DrawListLeavesOutWhatNoCameraSees) {
    Object* cam = world().createObject("Camera");
    cam->addComponent<Camera>()->farClipPlane = 500.f;
    auto* env = world().createObject("Env")->addComponent<Environment>();
    env->fog = true;
    env->fogStart = 50.f;
    env->fogEnd = 100.f;
    auto box = [&](const char* name, vec3 at, vec3 size) {
        Object* o = world().createObject(name);
        o->setPosition(at);
        auto* f = o->addComponent<MeshFilter>();
        f->primitive = "box";
        f->size = size;
        o->addComponent<MeshRenderer>();
        return o;
    };
    box("Ahead", {0, 0, 10}, {1, 1, 1});
    box("Behind", {0, 0, -10}, {1, 1, 1});
    box("FarLeft", {-60, 0, 10}, {1, 1, 1});
    box("LongWall", {-60, 0, 10}, {200, 1, 1});  // its middle is out of view, its end is not
    box("PastTheFog", {0, 0, 150}, {1, 1, 1});
    frames(1);
    auto drawn = [] {
        SceneDrawList list;
        buildDrawList(list);
        return list.meshes.size();
    };
    // The fog here is not the sky's colour: what lies past its end still shows as a grey shape.
    EXPECT_EQ(drawn(), 3u);
    env->fogColor = env->skyColor;
    EXPECT_EQ(drawn(), 2u);
    // Near the view what is out of it may still cast a shadow into it: kept.
    SceneDrawList nearby;
    buildDrawList(nearby, 15.f);
    EXPECT_EQ(nearby.meshes.size(), 3u);
    setDrawListCulling(false);
    EXPECT_EQ(drawn(), 5u);
    setDrawListCulling(true);
}

// Headless runs draw nothing, so pictures are checked at scene load: once per missing name.
TEST_F(RenderTest, AMissingSpriteIsLoggedOnceWhetherCheckedOrDrawn) {
    Log::clear();
    world().createObject("A")->addComponent<Image>()->sprite = "no_such_picture";
    world().createObject("B")->addComponent<Image>()->sprite = "no_such_picture";
    Object* hidden = world().createObject("C");
    hidden->addComponent<SpriteRenderer>()->sprite = "no_such_flame";
    hidden->setActive(false);
    world().createObject("D")->addComponent<Image>()->sprite = "circle";
    checkSprites();
    checkSprites();
    Textures::get("no_such_picture");
    ASSERT_EQ(Log::captured().size(), 2u);
    EXPECT_EQ(Log::captured()[0], "no sprite named 'no_such_picture' (assets/sprites/no_such_picture.png): drawn plain");
    EXPECT_NE(Log::captured()[1].find("'no_such_flame'"), std::string::npos);
}

}  // namespace
}  // namespace kerb::test
