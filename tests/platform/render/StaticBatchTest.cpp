// Static batches on the CPU: who joins, who leaves and when a batch is rebuilt; the pictures
// they draw are compared in tests/window/StaticBatchPictureTest.cpp.
#include <array>
#include <functional>

#include "../core/CoreFixture.h"
#include "platform/core/Mesh.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/StaticBatches.h"

namespace kerb::test {
namespace {

class StaticBatchTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Object* cam = world().createObject("Camera");
        cam->setPosition({0, 2, -20});
        cam->addComponent<Camera>();
    }
    Object* box(const char* name, vec3 at, const char* texture = "facade", vec4 color = {1, 1, 1, 1}) {
        Object* o = world().createObject(name);
        o->setPosition(at);
        o->addComponent<MeshFilter>()->primitive = "box";
        auto* r = o->addComponent<MeshRenderer>();
        r->texture = texture;
        r->mapping = "box";
        r->color = color;
        return o;
    }
    // One frame's draw list; returns the names drawn on their own (boxes of a size share a mesh:
    // told apart by where they are drawn).
    std::vector<std::string> draw() {
        buildDrawList(list, 0.f, &batches);
        std::vector<std::string> alone;
        for (const MeshDraw& m : list.meshes)
            world().forEachObject([&](Object& o) {
                if (auto* f = o.getComponent<MeshFilter>(); f && f->mesh() == m.mesh && o.localToWorld() == m.model)
                    alone.push_back(o.name());
            });
        return alone;
    }
    size_t members() const {
        size_t n = 0;
        for (const auto& b : batches.batches()) n += b->members;
        return n;
    }
    static World& world() { return World::get(); }

    StaticBatches batches;
    SceneDrawList list;
};

TEST_F(StaticBatchTest, StillMeshesMergeByPictureAndSquareWithTheirOwnMapping) {
    Object* a = box("A", {0, 0, 0});
    Object* b = box("B", {3, 0, 0});
    a->setLocalScale({2, 3, 1});
    b->setLocalScale({-1, 1, 1});  // mirrored
    box("Plain", {0, 0, 3}, "");
    box("Far", {0, 0, 200});  // another square of ground
    box("Glass", {1, 0, 0}, "facade", {1, 1, 1, 0.5f});  // see-through: drawn after, alone
    frames(1);
    EXPECT_EQ(draw(), std::vector<std::string>{"Glass"});
    ASSERT_EQ(batches.batches().size(), 3u);
    EXPECT_EQ(members(), 4u);
    // A and B share a batch; each vertex carries its member's own (scaled) position and normal.
    const StaticBatch* ab = nullptr;
    for (const auto& bt : batches.batches())
        if (bt->members == 2) ab = bt.get();
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->texture, "facade");
    const Mesh& mesh = *a->getComponent<MeshFilter>()->mesh();
    ASSERT_EQ(ab->vertices.size(), 2 * mesh.vertices.size());
    // Casters sort smallest first: B's vertices, then A's.
    const BatchVertex& v = ab->vertices[mesh.vertices.size()];
    EXPECT_EQ(v.obj, mesh.vertices[0] * vec3(2, 3, 1));
    EXPECT_EQ(v.objNormal, mesh.normals[0]);
    EXPECT_EQ(v.pos, vec3(a->localToWorld() * vec4(mesh.vertices[0], 1.f)));
    EXPECT_EQ(v.surface, vec4(1, 1, 0, 1));  // tile 1 x 1, matte, "box"
    // The mirrored member's triangles are turned round.
    const size_t half = ab->indices.size() / 2;
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const std::array<uint32_t, 3> first{ab->indices[i], ab->indices[i + 1], ab->indices[i + 2]};
        const std::array<uint32_t, 3> second{ab->indices[half + i], ab->indices[half + i + 1], ab->indices[half + i + 2]};
        const bool aFirst = first[0] < base;
        const auto& mirrored = aFirst ? second : first;
        const auto& plain = aFirst ? first : second;
        EXPECT_EQ(mirrored[0] - base, plain[0]);
        EXPECT_EQ(mirrored[1] - base, plain[2]);
        EXPECT_EQ(mirrored[2] - base, plain[1]);
    }
    // Nothing changes: nothing is built again.
    const uint64_t built = batches.builds();
    frames(1);
    draw();
    EXPECT_EQ(batches.builds(), built);
}

TEST_F(StaticBatchTest, AMemberThatMovesChangesOrGoesLeavesItsBatch) {
    struct Case {
        const char* what;
        std::function<void(Object*)> change;
        bool drawnAlone;  // after the change
    };
    const Case cases[] = {
        {"moved", [](Object* o) { o->setPosition({0, 1, 0}); }, true},
        {"parent moved", [](Object* o) { o->parent()->setPosition({0, 1, 0}); }, true},
        {"recoloured", [](Object* o) { o->getComponent<MeshRenderer>()->color = {1, 0, 0, 1}; }, true},
        {"new picture", [](Object* o) { o->getComponent<MeshRenderer>()->texture = "concrete"; }, true},
        {"see-through", [](Object* o) { o->getComponent<MeshRenderer>()->color.a = 0.5f; }, true},
        {"dented", [](Object* o) {
             auto& m = o->getComponent<MeshFilter>()->editableMesh();
             m.vertices[0] += vec3(0, 0, 0.1f);
             m.markChanged();
         }, true},
        {"new mesh", [](Object* o) { o->getComponent<MeshFilter>()->setMesh(makePrimitive("box", vec3(2.f), 1)); }, true},
        {"renderer off", [](Object* o) { o->getComponent<MeshRenderer>()->setEnabled(false); }, false},
        {"object off", [](Object* o) { o->setActive(false); }, false},
        {"destroyed", [](Object* o) { World::get().destroy(o); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* holder = world().createObject("Holder");
        Object* stays = box("Stays", {0, 0, 0});
        Object* goes = box("Goes", {2, 0, 0});
        goes->setParent(holder);
        frames(1);
        EXPECT_TRUE(draw().empty());
        ASSERT_EQ(members(), 2u);
        const uint64_t built = batches.builds();
        c.change(goes);
        frames(1);
        const std::vector<std::string> alone = draw();
        EXPECT_EQ(alone, c.drawnAlone ? std::vector<std::string>{"Goes"} : std::vector<std::string>{});
        EXPECT_EQ(members(), 1u);
        EXPECT_EQ(batches.builds(), built + 1);  // the batch rebuilt without it, once
        // What stays batched is still drawn from the batch, where it was.
        ASSERT_EQ(batches.batches().size(), 1u);
        const auto& left = *batches.batches()[0];
        EXPECT_EQ(left.vertices[0].pos, vec3(stays->localToWorld() * vec4(stays->getComponent<MeshFilter>()->mesh()->vertices[0], 1.f)));
        World::get().destroy(holder);
        World::get().destroy(stays);
        frames(1);
        draw();
        EXPECT_TRUE(batches.batches().empty());
    }
}

TEST_F(StaticBatchTest, SomethingThatKeepsMovingStaysOutAndAStoppedOneComesBack) {
    Object* mover = box("Mover", {0, 0, 0});
    box("Wall", {2, 0, 0});
    frames(1);
    draw();
    uint64_t built = batches.builds();
    // Moving every frame: it leaves once and never comes back in.
    for (int i = 0; i < 200; ++i) {
        mover->translate({0, 0, 0.01f});
        frames(1);
        EXPECT_EQ(draw(), std::vector<std::string>{"Mover"});
    }
    EXPECT_EQ(batches.builds(), built + 1);
    // Still for a second: back in the batch.
    for (int i = 0; i < 70; ++i) {
        frames(1);
        draw();
    }
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(members(), 2u);
    // After leaving a few times it stays out for good.
    for (int round = 0; round < 4; ++round) {
        mover->translate({0, 0, 0.5f});
        for (int i = 0; i < 70; ++i) {
            frames(1);
            draw();
        }
    }
    built = batches.builds();
    EXPECT_EQ(draw(), std::vector<std::string>{"Mover"});
    for (int i = 0; i < 120; ++i) {
        frames(1);
        draw();
    }
    EXPECT_EQ(draw(), std::vector<std::string>{"Mover"});
    EXPECT_EQ(batches.builds(), built);
}

TEST_F(StaticBatchTest, ShadowCastersComeFirstSmallestFirst) {
    box("Big", {0, 0, 0})->setLocalScale({30, 1, 30});
    box("Small", {1, 0, 0});
    Object* lamp = box("Lamp", {2, 0, 0});
    lamp->getComponent<MeshRenderer>()->unlit = true;
    frames(1);
    draw();
    ASSERT_EQ(batches.batches().size(), 1u);
    const StaticBatch& b = *batches.batches()[0];
    const uint32_t perBox = static_cast<uint32_t>(lamp->getComponent<MeshFilter>()->mesh()->indices.size());
    ASSERT_EQ(b.casterRadius.size(), 2u);  // the unlit lamp casts nothing
    EXPECT_EQ(b.casterIndices(1.f), perBox);       // the small box only
    EXPECT_EQ(b.casterIndices(100.f), 2 * perBox);  // both
    EXPECT_EQ(b.casterIndices(0.1f), 0u);
    EXPECT_EQ(b.indices.size(), 3u * perBox);
}

}  // namespace
}  // namespace kerb::test
