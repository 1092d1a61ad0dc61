// Deferred scene entries: the object stands in the scene at once, its prefab, components and
// children are built when it is first activated (or asked for), and references into it wait.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"

namespace kerb::test {
namespace {

class Pointer : public Component {
public:
    ObjectRef target, self;
    Ref<Recorder> rec;
    std::vector<ObjectRef> others;
    static void describe(TypeBuilder<Pointer>& t) {
        t.field("target", &Pointer::target).field("self", &Pointer::self).field("rec", &Pointer::rec).field("others", &Pointer::others);
    }
};

class DeferredBuildTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        TypeRegistry::instance().add<Pointer>("Pointer");
    }
    static void load(const std::string& text) {
        auto b = SceneBuild::fromText(text, "scenes/deferred.json");
        ASSERT_TRUE(b->run()) << b->error();
        b->commit();
    }
};

constexpr const char* kScene = R"({"objects": [
  {"name": "Holder", "components": [{"type": "Recorder", "label": "holder"},
    {"type": "Pointer", "target": "Lazy/Arrow", "rec": "Lazy/Arrow", "others": ["Lazy", "Other/Arrow"]}]},
  {"prefab": "lazy_gate", "name": "Lazy", "active": false, "deferred": true, "position": [0, 0, 7],
   "overrides": {"Arrow": {"Recorder": {"label": "lazyArrow"}}}},
  {"prefab": "lazy_gate", "name": "Other", "active": false, "deferred": true},
  {"name": "Inline", "active": false, "deferred": true, "components": [{"type": "Recorder", "label": "inline"},
    {"type": "Pointer", "self": ".", "target": "../Holder"}],
   "children": [{"name": "Kid", "components": [{"type": "Recorder", "label": "kid"}]}]},
  {"name": "Last", "components": [{"type": "Recorder", "label": "last"}]}
]})";

TEST_F(DeferredBuildTest, AnEntryIsBuiltWhenFirstActivatedAndTheReferencesIntoItAreSetThen) {
    load(kScene);
    Object* lazy = world().findByPath("Lazy");
    ASSERT_TRUE(lazy);
    EXPECT_TRUE(lazy->awaitingBuild());
    EXPECT_TRUE(lazy->children().empty());
    EXPECT_TRUE(lazy->components().empty());
    EXPECT_EQ(world().objectCount(), 5u);  // the five entries, nothing inside the deferred ones
    auto* p = world().find("Holder")->getComponent<Pointer>();
    EXPECT_FALSE(p->target.get());
    EXPECT_FALSE(p->rec.get());
    ASSERT_EQ(p->others.size(), 2u);
    EXPECT_EQ(p->others[0].get(), lazy);  // the entry itself stands in the scene
    EXPECT_FALSE(p->others[1].get());
    EXPECT_EQ(only(":create"), (std::vector<std::string>{"holder:create", "last:create"}));

    trace().clear();
    lazy->setActive(true);
    EXPECT_FALSE(lazy->awaitingBuild());
    EXPECT_EQ(lazy->tag(), "CheckPoint");                  // the prefab's own keys
    EXPECT_NEAR(lazy->position().z, 7.f, 1e-6);            // the entry's over them
    Object* arrow = lazy->findChild("Arrow");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(lazy->getComponent<Pointer>()->self.get(), lazy);  // its own references from where it stands
    EXPECT_EQ(lazy->getComponent<Pointer>()->target.get(), arrow);
    EXPECT_EQ(p->target.get(), arrow);
    EXPECT_EQ(p->rec.get(), arrow->getComponent<Recorder>());
    EXPECT_EQ(p->others[0].get(), lazy);
    EXPECT_FALSE(p->others[1].get());  // still waits for its own entry
    EXPECT_EQ(trace(), (std::vector<std::string>{"lazyArrow:create", "lazyArrow:enable"}));
    // The type index sees the new components in scene order.
    const auto recs = world().findComponents<Recorder>();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1]->label, "lazyArrow");

    // Asked for by the field that points into it: built, inactive, without a hook.
    trace().clear();
    buildReferenced(*p, "others", 1);
    Object* other = world().findByPath("Other");
    EXPECT_FALSE(other->awaitingBuild());
    EXPECT_EQ(p->others[1].get(), other->findChild("Arrow"));
    EXPECT_TRUE(trace().empty());

    // A tool naming a path inside an entry builds it, so the path finds what it always did.
    Object* kid = findByPathBuilding("Inline/Kid");
    ASSERT_TRUE(kid);
    Object* inl = world().findByPath("Inline");
    EXPECT_EQ(inl->getComponent<Pointer>()->self.get(), inl);
    EXPECT_EQ(inl->getComponent<Pointer>()->target.get(), world().find("Holder"));
    EXPECT_TRUE(trace().empty());
    inl->setActive(true);
    EXPECT_EQ(only(":create"), (std::vector<std::string>{"inline:create", "kid:create"}));
    EXPECT_TRUE(Log::captured().empty());
}

TEST_F(DeferredBuildTest, AnActiveEntryIsBuiltWithTheSceneInSceneOrder) {
    load(R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder"}]},
      {"prefab": "lazy_gate", "name": "D", "deferred": true},
      {"name": "B", "components": [{"type": "Recorder"}]}]})");
    EXPECT_EQ(only(":create"), (std::vector<std::string>{"A:create", "arrow:create", "B:create"}));
    frames(1);
    EXPECT_EQ(only(":begin"), (std::vector<std::string>{"A:begin", "arrow:begin", "B:begin"}));
}

TEST_F(DeferredBuildTest, ContentsThatCannotBeBuiltLeaveTheObjectEmptyWithOneLine) {
    load(R"({"objects": [
      {"name": "Holder", "components": [{"type": "Pointer", "target": "Bad/Kid", "self": "Good/Nope"}]},
      {"name": "Bad", "active": false, "deferred": true, "children": [{"name": "Kid", "components": [{"type": "Nope"}]}]},
      {"prefab": "lazy_gate", "name": "Good", "active": false, "deferred": true}]})");
    const size_t before = world().objectCount();
    Object* bad = world().findByPath("Bad");
    bad->setActive(true);
    EXPECT_TRUE(bad->activeInHierarchy());
    EXPECT_TRUE(bad->children().empty());
    EXPECT_EQ(world().objectCount(), before);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("unknown component 'Nope'"), std::string::npos) << Log::captured()[0];
    EXPECT_NE(Log::captured()[0].find("left empty"), std::string::npos);
    ASSERT_TRUE(SceneManager::get().loadFailure()) << "the player is told the scene cannot be played";
    EXPECT_EQ(SceneManager::get().loadFailure()->why, Log::captured()[0]);
    EXPECT_FALSE(world().find("Holder")->getComponent<Pointer>()->target.get());

    // A reference that still finds nothing once its entry is built says so and stays empty.
    Log::clear();
    world().findByPath("Good")->setActive(true);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("Pointer.self: no object at 'Good/Nope'"), std::string::npos) << Log::captured()[0];
    EXPECT_TRUE(only(":create") == (std::vector<std::string>{"arrow:create"}));
}

}  // namespace
}  // namespace kerb::test
