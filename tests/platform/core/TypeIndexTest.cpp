/*
 * Checks the world's per-type component lookups against slower or hand-built answers. A random run
 * mutates the scene and, after each change, compares the finds with a full walk that uses
 * dynamic_cast, so both contents and order must match. Two smaller tests pin down how base types
 * and registered names are matched, and when a type's version number moves, which is what lets a
 * caller keep a list until the number differs.
 */
#include <gtest/gtest.h>

#include <random>

#include "CoreFixture.h"

namespace kerb::test {

namespace {

// A three-deep chain plus an unrelated type: a Spoke must turn up in finds for Shape, Wheel and
// Spoke, but never for Lamp.
struct Shape : Component {};
struct Wheel : Shape {};
struct Spoke : Wheel {};
struct Lamp : Component {};

class TypeIndexTest : public CoreTest {};

// What the finds must return, worked out the slow way: every active object in scene order.
template <class T>
std::vector<T*> walkedFind() {
    std::vector<T*> out;
    world().visitActive([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return false;
    });
    return out;
}

TEST_F(TypeIndexTest, FindsMatchASceneWalkThroughRandomChanges) {
    // Activation, deactivation, new objects and components, re-parenting and destruction in a
    // random mix; after each change the index must agree with a walk over the scene.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        world().reset();
        // mt19937 gives the same sequence for a seed everywhere, so the seed and step in a
        // failure's trace are enough to replay it.
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
        std::vector<ObjectRef> objects;
        // Drops expired refs and objects marked but not yet flushed, so no operation picks an
        // object that is already on its way out.
        auto live = [&] {
            std::vector<Object*> out;
            for (auto& r : objects)
                if (Object* o = r.get(); o && !o->markedForDestroy()) out.push_back(o);
            return out;
        };
        for (int step = 0; step < 400; ++step) {
            const auto all = live();
            // An empty scene forces a creation; pick(0) would be a modulo by zero.
            const int op = all.empty() ? 0 : static_cast<int>(pick(7));
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " + std::to_string(op));
            if (op == 0 || op == 1) {
                Object* parent = all.empty() || pick(3) == 0 ? nullptr : all[pick(all.size())];
                objects.emplace_back(world().createObject("O" + std::to_string(step), parent));
            } else if (op == 2) {
                Object* o = all[pick(all.size())];
                switch (pick(4)) {
                    case 0: o->addComponent<Shape>(); break;
                    case 1: o->addComponent<Wheel>(); break;
                    case 2: o->addComponent<Spoke>(); break;
                    default: o->addComponent<Lamp>(); break;
                }
            } else if (op == 3 || op == 4) {
                Object* o = all[pick(all.size())];
                o->setActive(!o->activeSelf());
            } else if (op == 5) {
                Object* o = all[pick(all.size())];
                // The draw can return o itself or one of its descendants, so setParent is asked
                // for cycles too.
                o->setParent(pick(4) == 0 ? nullptr : all[pick(all.size())]);
            } else {
                world().destroy(all[pick(all.size())]);
                // Half the time the marked object stays pending into later steps, so the finds are
                // also compared while destruction is outstanding.
                if (pick(2) == 0) world().flushDestroyed();
            }
            ASSERT_EQ(world().findComponents<Shape>(), walkedFind<Shape>());
            ASSERT_EQ(world().findComponents<Wheel>(), walkedFind<Wheel>());
            ASSERT_EQ(world().findComponents<Lamp>(), walkedFind<Lamp>());
            const auto spokes = walkedFind<Spoke>();
            ASSERT_EQ(world().findComponent<Spoke>(), spokes.empty() ? nullptr : spokes.front());
        }
    }
}

TEST_F(TypeIndexTest, TypeTestsSeeDerivedTypesAndNamesMatchExactly) {
    TypeRegistry::instance().add<Wheel>("TypeIndexWheel");
    TypeRegistry::instance().add<Spoke>("TypeIndexSpoke");
    Object* a = world().createObject("A");
    Spoke* spoke = a->addComponent<Spoke>();
    Wheel* wheel = a->addComponent<Wheel>();
    // The Spoke was added first, so it answers for both of its bases ahead of the plain Wheel.
    EXPECT_EQ(a->getComponent<Shape>(), spoke);
    EXPECT_EQ(a->getComponent<Wheel>(), spoke);
    EXPECT_EQ(a->getComponent<Lamp>(), nullptr);
    EXPECT_EQ(a->getComponents<Wheel>(), (std::vector<Wheel*>{spoke, wheel}));
    // By name: that type only, not the ones derived from it.
    EXPECT_EQ(world().findComponentByType("TypeIndexWheel"), wheel);
    EXPECT_EQ(world().findComponentByType("TypeIndexSpoke"), spoke);
    EXPECT_EQ(world().findComponentByType("NoSuchType"), nullptr);
}

TEST_F(TypeIndexTest, VersionMovesOnlyWhenTheListMayHaveChanged) {
    Object* a = world().createObject("A");
    a->addComponent<Lamp>();
    Object* b = world().createObject("B");
    const TypeInfo& lamp = typeInfoOf<Lamp>();
    const uint64_t v0 = world().componentsVersion(lamp);
    b->addComponent<Shape>();  // another type's list
    // Frames that pass without a change must not move the version either.
    frames(2);
    EXPECT_EQ(world().componentsVersion(lamp), v0);
    a->setActive(false);
    const uint64_t v1 = world().componentsVersion(lamp);
    EXPECT_NE(v1, v0);
    // The only Lamp sits on the object just switched off.
    EXPECT_TRUE(world().componentsOf(lamp).empty());
    b->addComponent<Lamp>();
    EXPECT_NE(world().componentsVersion(lamp), v1);
}

}  // namespace

}  // namespace kerb::test
