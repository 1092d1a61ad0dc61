#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "TestEngine.h"

namespace kerb::test {


namespace {

using Strings = std::vector<std::string>;

class WorldTest : public CoreTest {};

struct Single : Component {
    static inline int instances = 0;
    static inline int begun = 0;
    bool ranRestOfCreate = false;
    void onCreate() override {
        if (instances > 0) world().destroy(&object());
        ++instances;
        ranRestOfCreate = true;
    }
    void onBegin() override { ++begun; }
};

TEST_F(WorldTest, HookOrderAcrossAFrameWithSeveralObjects) {
    Object* a = world().createObject("A");
    a->addComponent<Recorder>();
    Object* b = world().createObject("B");
    b->addComponent<Recorder>();
    // Creation happens as the component is added to an active object.
    EXPECT_EQ(trace(), (Strings{"A:create", "A:enable", "B:create", "B:enable"}));
    trace().clear();
    Time::setFixedDelta(0.02f);
    // 0.04 s covers exactly two fixed steps.
    test::engine().frame(0.04f);
    EXPECT_EQ(trace(), (Strings{"A:begin", "B:begin", "A:step", "B:step", "A:step", "B:step", "A:frame", "B:frame",
                                "A:late", "B:late"}));
    trace().clear();
    test::engine().frame(0.01f);  // less than a step: no physics this frame
    EXPECT_EQ(trace(), (Strings{"A:frame", "B:frame", "A:late", "B:late"}));
}

TEST_F(WorldTest, ComponentsOfAnInactiveObjectAreCreatedOnFirstActivation) {
    Object* parent = world().createObject("P");
    parent->setActive(false);
    Object* child = world().createObject("C", parent);
    child->addComponent<Recorder>();
    frames(2);
    EXPECT_TRUE(trace().empty());
    parent->setActive(true);
    EXPECT_EQ(trace(), (Strings{"C:create", "C:enable"}));
    frames(1);
    EXPECT_EQ(only("begin"), (Strings{"C:begin"}));
    trace().clear();
    parent->setActive(false);
    parent->setActive(true);
    // Created once; enabled again; begun once.
    EXPECT_EQ(trace(), (Strings{"C:disable", "C:enable"}));
    frames(1);
    EXPECT_TRUE(only("begin").empty());
}

TEST_F(WorldTest, FindsSeeActiveObjectsInSceneOrder) {
    Object* a = world().createObject("Car");
    a->setTag("Player");
    Object* b = world().createObject("Car");
    b->setTag("Player");
    Object* c = world().createObject("Wheel", b);
    c->addComponent<Recorder>();
    EXPECT_EQ(world().find("Car"), a);
    EXPECT_EQ(world().findWithTag("Player"), a);
    EXPECT_EQ(world().find("Car/Wheel"), c);
    a->setActive(false);
    EXPECT_EQ(world().find("Car"), b);
    EXPECT_EQ(world().findAllWithTag("Player").size(), 1u);
    EXPECT_EQ(world().findComponent<Recorder>(), c->getComponent<Recorder>());
    b->setActive(false);
    EXPECT_EQ(world().findComponent<Recorder>(), nullptr);
    EXPECT_EQ(world().findComponentByType("Recorder"), nullptr);
    EXPECT_EQ(world().findByPath("Car/Wheel"), c);  // tools see inactive objects too
}

TEST_F(WorldTest, DestructionIsDeferredAndCreationWhileIteratingStartsNextFrame) {
    struct Spawner : Component {
        ObjectRef victim;
        int frames = 0;
        void onFrame() override {
            if (++frames != 2) return;
            world().destroy(victim.get());
            world().createObject("Spawned")->addComponent<Recorder>();
        }
    };
    Object* s = world().createObject("S");
    auto* sp = s->addComponent<Spawner>();
    Object* v = world().createObject("V");
    v->addComponent<Recorder>();
    sp->victim = v;
    frames(1);  // begins
    trace().clear();
    Time::setFixedDelta(1.f);  // keep physics steps out of the trace
    frames(1);
    // The victim, later in the list, gets no frame once marked; it is gone at the frame's end.
    EXPECT_EQ(trace(), (Strings{"Spawned:create", "Spawned:enable", "V:disable", "V:destroy"}));
    EXPECT_FALSE(sp->victim);
    trace().clear();
    frames(1);
    EXPECT_EQ(trace(), (Strings{"Spawned:begin", "Spawned:frame", "Spawned:late"}));
}

TEST_F(WorldTest, ADuplicateThatDestroysItselfInOnCreateNeverBegins) {
    Single::instances = Single::begun = 0;
    world().createObject("First")->addComponent<Single>();
    auto* dup = world().createObject("Copy")->addComponent<Single>();
    EXPECT_TRUE(dup->ranRestOfCreate);
    frames(2);
    EXPECT_EQ(Single::begun, 1);
    EXPECT_EQ(world().find("Copy"), nullptr);
}

TEST_F(WorldTest, HandlesTellADestroyedTargetFromALiveOne) {
    Object* o = world().createObject("O");
    auto* r = o->addComponent<Recorder>();
    ObjectRef ro = o;
    Ref<Recorder> rr = r;
    world().destroy(o);
    EXPECT_TRUE(ro);  // still there until the end of the frame
    frames(1);
    EXPECT_FALSE(ro);
    EXPECT_EQ(rr.get(), nullptr);
    // A new object reusing the slot is not mistaken for the old one.
    world().createObject("New");
    EXPECT_EQ(ro.get(), nullptr);
}

TEST_F(WorldTest, MessagesReachEveryComponentWithTheMethod) {
    Object* o = world().createObject("O");
    o->addComponent<Recorder>()->label = "one";
    o->addComponent<Recorder>()->label = "two";
    trace().clear();
    EXPECT_TRUE(o->sendMessage("Ping"));
    EXPECT_FALSE(o->sendMessage("NoSuchMethod"));
    EXPECT_EQ(trace(), (Strings{"one:Ping", "two:Ping"}));
}

TEST_F(WorldTest, TransformsComposeThroughParents) {
    Object* p = world().createObject("P");
    p->setPosition({10, 0, 0});
    p->setEulerAngles({0, 90, 0});
    Object* c = world().createObject("C", p);
    c->setLocalPosition({0, 0, 1});  // one metre ahead of the parent
    const vec3 w = c->position();
    EXPECT_NEAR(w.x, 11.f, 1e-5);
    EXPECT_NEAR(w.z, 0.f, 1e-5);
    EXPECT_NEAR(c->eulerAngles().y, 90.f, 1e-3);
    c->setParent(nullptr);  // keeps the world pose
    EXPECT_NEAR(c->position().x, 11.f, 1e-5);
    c->lookAt({11, 0, 10});
    EXPECT_NEAR(c->forward().z, 1.f, 1e-5);
    // Euler angles survive a round trip.
    for (vec3 e : {vec3(10, 20, 30), vec3(-30, 170, 5), vec3(80, 0, 0)}) {
        const vec3 back = eulerDegFromQuat(quatFromEulerDeg(e));
        const quat q1 = quatFromEulerDeg(e), q2 = quatFromEulerDeg(back);
        EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.f, 1e-5) << e.x << "," << e.y << "," << e.z;
    }
}

// A version seen once must never come back after a move of the object or any parent, through
// moves, reparenting under an older parent and new children; a sibling's move leaves it alone.
TEST_F(WorldTest, TransformVersionsChangeWithEveryMoveUpTheChain) {
    Object* root = world().createObject("Root");
    Object* mid = world().createObject("Mid", root);
    Object* leaf = world().createObject("Leaf", mid);
    Object* sibling = world().createObject("Sibling", mid);
    Object* old = world().createObject("Old");  // stamped before everything below
    old->setLocalPosition({1, 0, 0});
    std::vector<uint32_t> seen{leaf->transformVersion()};
    auto changed = [&](const char* what) {
        const uint32_t v = leaf->transformVersion();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), v), 0) << what;
        seen.push_back(v);
    };
    root->setPosition({0, 1, 0});
    changed("root moved");
    mid->setLocalRotation(quatFromEulerDeg({0, 30, 0}));
    changed("middle turned");
    leaf->setLocalScale({2, 2, 2});
    changed("leaf scaled");
    const uint32_t before = leaf->transformVersion();
    sibling->setLocalPosition({0, 0, 3});
    world().createObject("NewChild", mid);
    EXPECT_EQ(leaf->transformVersion(), before) << "a sibling's move and a new child are not the leaf's";
    leaf->setParent(old);
    changed("reparented under an object stamped long before");
    root->setPosition({5, 0, 0});
    EXPECT_EQ(leaf->transformVersion(), seen.back()) << "the old chain no longer counts";
    old->setPosition({0, 0, 0});
    changed("new parent moved");
}

}  // namespace
}  // namespace kerb::test
