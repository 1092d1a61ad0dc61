/*
 * Calls the contact and zone callbacks of GetPoints, BreakBarriersScript and items directly with
 * hand-made props, then checks score, popups, tags and kinematic flags. The scoring and barrier
 * tests share one rig: build() wires an inactive car to three hidden popups, and begin() activates
 * it and runs a frame. Props or settings that the components need at start have to be in place
 * between those two calls. A test that wants a clean second run calls fresh() and then both steps
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "FreeModeRig.h"
#include "freemode/BreakBarriersScript.h"
#include "freemode/GetPoints.h"
#include "freemode/items.h"
#include "platform/core/Paths.h"
#include "platform/ui/Text.h"

namespace kerb::test {
namespace {

class GetPointsTest : public FreeModeTest {
protected:
    // The car stays inactive here, so the popup fields are already set when begin() switches it
    // on. Each popup's text starts as "?", so finding the expected words later proves that the hit
    // wrote them.
    void build() {
        foot = make("foot", nullptr, false);
        tri = make("tri", nullptr, false);
        vlc = make("vlc", nullptr, false);
        for (Object* popup : {foot, tri, vlc}) make("What", popup)->addComponent<Text>()->text = "?";
        car = make("Car", nullptr, false, "Player");
        points = car->addComponent<GetPoints>();
        points->foot = foot;
        points->tri = tri;
        points->vlc = vlc;
        barriers = car->addComponent<BreakBarriersScript>();
    }
    void begin() {
        car->setActive(true);
        frames(1);
    }
    // The rigidbody is looked up on the collider's own object, and one default contact is added so
    // the contact list is not empty.
    static Collision hit(Collider* c) {
        Collision h;
        h.collider = c;
        h.rigidbody = c->object().getComponent<Rigidbody>();
        h.contacts.push_back({});
        return h;
    }
    Object *foot = nullptr, *tri = nullptr, *vlc = nullptr, *car = nullptr;
    GetPoints* points = nullptr;
    BreakBarriersScript* barriers = nullptr;
};

TEST_F(GetPointsTest, EachSolidPropScoresOnceWithItsPopup) {
    struct Case {
        const char* tag;
        int points;
        const char* popup;
        const char* says;  // the popup names what was hit
    };
    // The last two rows score nothing. Their empty popup name equals none of the three names, so
    // all three popups are expected to stay hidden.
    const Case cases[] = {{"football", 10, "foot", "FOOTBALL!"}, {"bottle", 20, "tri", "BOTTLE!"},
                          {"vlc", 20, "vlc", "CONE DOWN!"},      {"box", 20, "tri", "CRATE!"},
                          {"pipe", 20, "tri", "PIPE!"},          {"target", 20, "tri", "TARGET HIT!"},
                          {"barrier", 0, "", ""},                {"Concrete", 0, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Every case gets a new world and a new car; otherwise the score and open popups of the
        // row before would count towards this one.
        fresh();
        build();
        begin();
        Collider* p = prop(c.tag);
        points->onContact(hit(p));
        points->onContact(hit(p));  // the second hit finds it untagged
        // Checked after both hits, so a football must give 10 and not 20.
        EXPECT_EQ(points->score, c.points);
        EXPECT_EQ(foot->activeSelf(), std::string(c.popup) == "foot");
        EXPECT_EQ(tri->activeSelf(), std::string(c.popup) == "tri");
        EXPECT_EQ(vlc->activeSelf(), std::string(c.popup) == "vlc");
        if (c.points > 0) { EXPECT_EQ(p->object().tag(), "Untagged"); }
        for (Object* popup : {foot, tri, vlc})
            if (popup->activeSelf()) { EXPECT_EQ(popup->findChild("What")->getComponent<Text>()->text, c.says); }
    }
}

TEST_F(GetPointsTest, OneCardBringsTheWholeStackDownAndEachCardScores) {
    build();
    Collider* first = prop("card", vec3(0.f), true);
    Collider* stack[3] = {prop("cards", vec3(1.f), true), prop("cards", vec3(2.f), true),
                          prop("cards", vec3(3.f), true)};
    Collider* ball = prop("football", vec3(5.f), true);
    begin();
    // Only the three props tagged "cards" are collected, not the single card or the real football.
    // They are made before begin() so that the list can be complete after its one frame.
    ASSERT_EQ(points->footballs.size(), 3u);
    points->onZoneEnter(*first);
    EXPECT_EQ(points->score, 10);
    for (Collider* c : stack) EXPECT_FALSE(kinematic(c));
    EXPECT_TRUE(kinematic(first));  // the card itself is not one of the stack
    EXPECT_TRUE(foot->activeSelf());
    EXPECT_EQ(foot->findChild("What")->getComponent<Text>()->text, "CARDS DOWN!");
    // The same card enters twice but adds 10 once: 10 from the first card plus 10 here makes 20,
    // and the football below brings it to 30.
    points->onZoneEnter(*stack[0]);
    points->onZoneEnter(*stack[0]);
    EXPECT_EQ(points->score, 20);

    points->onZoneEnter(*ball);  // a football starts rolling
    EXPECT_FALSE(kinematic(ball));
    EXPECT_EQ(points->score, 30);
}

TEST_F(GetPointsTest, PopupsHideOneSecondAfterTheFirstScoreEvenIfALaterOneShowedThem) {
    build();
    begin();
    points->onContact(hit(prop("football")));
    frames(30);  // 0.5 s
    points->onContact(hit(prop("bottle")));
    EXPECT_TRUE(foot->activeSelf());
    EXPECT_TRUE(tri->activeSelf());
    // This is frame 59 after the first score, just short of a second; the two frames below reach
    // 61. Had the bottle restarted the timer, its popup would still be up then.
    frames(29);
    EXPECT_TRUE(tri->activeSelf());
    frames(2);  // 1 s after the first
    EXPECT_FALSE(foot->activeSelf());
    EXPECT_FALSE(tri->activeSelf());
}

TEST_F(GetPointsTest, AHitTargetGoesAndLeavesACopyOfTheEffectWhereItStood) {
    Paths::setDataDir(KERB_SOURCE_DIR);  // the game's own effect prefab
    build();
    Object* effect = make("TargetEffect", nullptr, false);
    points->targetEffect = effect;
    points->targetEffectPrefab = "freemode_target_effect";
    begin();
    Collider* target = prop("target", vec3(4.f, 0.f, 9.f));
    points->onContact(hit(target));
    EXPECT_FALSE(target->object().activeSelf());
    EXPECT_EQ(target->object().tag(), "Untagged");
    EXPECT_EQ(points->score, 20);
    EXPECT_TRUE(tri->activeSelf());
    // The wired effect object itself is moved to the target too, besides the copy counted below.
    EXPECT_NEAR(glm::length(effect->position() - vec3(4.f, 0.f, 9.f)), 0.f, 1e-4f);
    // The copy is a root object with the same name as the original, so the original is left out by
    // pointer. Exactly one is expected.
    int copies = 0;
    for (Object* r : world().roots())
        if (r != effect && r->name() == "TargetEffect") {
            ++copies;
            EXPECT_TRUE(r->activeSelf());
            EXPECT_NEAR(glm::length(r->position() - vec3(4.f, 0.f, 9.f)), 0.f, 1e-4f);
        }
    EXPECT_EQ(copies, 1);
}

TEST_F(GetPointsTest, ABarrierTipsOnceAndOthersAreLeftStanding) {
    build();
    // The car keeps this heading for the whole test, so the tilt checked below is the one for a
    // yaw of 90 degrees.
    car->setEulerAngles({0.f, 90.f, 0.f});
    begin();
    Collider* barrier = prop("barrier");
    Collider* wall = prop("Concrete");
    barriers->onContact(hit(wall));
    EXPECT_TRUE(kinematic(wall));
    barriers->onContact(hit(barrier));
    EXPECT_FALSE(kinematic(barrier));
    const quat tipped = quatFromEulerDeg({330.f, 0.f, 0.f});
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1. The 330 degrees are a 30 degree tilt backwards through zero.
    EXPECT_NEAR(std::abs(glm::dot(barrier->object().localRotation(), tipped)), 1.f, 1e-5f);
    EXPECT_EQ(barrier->object().tag(), "Untagged");
    // Stood upright by hand, so that a second tipping would show.
    barrier->object().setLocalEulerAngles({0.f, 0.f, 0.f});
    barriers->onContact(hit(barrier));  // broken already: left as it lies
    EXPECT_NEAR(std::abs(glm::dot(barrier->object().localRotation(), quat(1.f, 0.f, 0.f, 0.f))), 1.f, 1e-5f);
    // One line in the whole log: neither the wall nor the repeated hit may add another.
    EXPECT_EQ(Log::captured(), std::vector<std::string>{"breeeeaaaaaak"});
}

TEST_F(GetPointsTest, AGoalVolumeSetsFootballsRollingAndNothingElse) {
    Object* goal = make("Goal");
    auto* volume = goal->addComponent<items>();
    Collider* ball = prop("football", vec3(0.f), false);
    Collider* crate = prop("box");
    frames(1);
    volume->onZoneEnter(*crate);
    EXPECT_TRUE(kinematic(crate));
    volume->onZoneEnter(*ball);
    EXPECT_FALSE(kinematic(ball));
}

TEST_F(GetPointsTest, PointsCarriedOverStartTheNextRunOnce) {
    // Static, so it can be called before any car exists; the amount shows up in the score once
    // begin() has run.
    GetPoints::carryOver(40);
    build();
    begin();
    EXPECT_EQ(points->score, 40);
    EXPECT_EQ(points->carriedIn, 40);
    points->onContact(hit(prop("bottle")));
    EXPECT_EQ(points->score, 60);

    fresh();  // the next run (a restart) starts from nothing
    build();
    begin();
    EXPECT_EQ(points->score, 0);
    EXPECT_EQ(points->carriedIn, 0);
    // A negative amount must not lower the next score: it starts at 0, not -5.
    GetPoints::carryOver(-5);  // nothing to carry
    fresh();
    build();
    begin();
    EXPECT_EQ(points->score, 0);
}

}  // namespace
}  // namespace kerb::test
