// Animation curves and the animator's boolean-driven states.
#include <cmath>

#include "../core/CoreFixture.h"
#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneLoader.h"

namespace kerb::test {
namespace {

using AnimationTest = CoreTest;

// The curve rises from 0 to 2 in the first second and falls back to 0 at 3, so each expected value
// can be worked out by hand.
TEST_F(AnimationTest, CurvesInterpolateAndWrap) {
    AnimationCurve c({{0, 0}, {1, 2}, {3, 0}}, AnimationCurve::Interpolation::Linear);
    struct Case {
        float t, v;
    };
    // Times outside the keys hold the nearest end value, so -1 and 9 both give 0. Time 2 is
    // halfway down from 2 to 0 and gives 1.
    for (Case k : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 1}, Case{1, 2}, Case{2, 1}, Case{3, 0}, Case{9, 0}}) EXPECT_FLOAT_EQ(c.evaluate(k.t), k.v) << k.t;
    c.postWrap = AnimationCurve::Wrap::Loop;
    // Looping takes off the 3 s length: 3.5 becomes 0.5, halfway up the first slope.
    EXPECT_FLOAT_EQ(c.evaluate(3.5f), 1.f);
    c.postWrap = AnimationCurve::Wrap::PingPong;
    EXPECT_FLOAT_EQ(c.evaluate(4.f), 1.f);  // 3 - 1 on the way back
    c.interpolation = AnimationCurve::Interpolation::Constant;
    // Constant holds the earlier key's value right up to the next key.
    EXPECT_FLOAT_EQ(c.evaluate(0.9f), 0.f);
    // Smooth: passes through its keys, eases out of flat ends and stays between them here.
    c.interpolation = AnimationCurve::Interpolation::Smooth;
    EXPECT_FLOAT_EQ(c.evaluate(1.f), 2.f);
    // A straight line would give 0.2 here, so a lower value shows the slow start.
    EXPECT_LT(c.evaluate(0.1f), 0.2f);
    EXPECT_GT(c.evaluate(0.5f), 0.9f);
    // A curve with no keys gives 0 instead of failing.
    EXPECT_FLOAT_EQ(AnimationCurve().evaluate(5.f), 0.f);
    EXPECT_FLOAT_EQ(AnimationCurve::constant(0.f).evaluate(12.f), 0.f);
}

TEST_F(AnimationTest, CurveFieldFromSceneText) {
    AnimationCurve c;
    FieldContext strict{};
    const Variant v = Variant::ofMap({{"keys", Variant::ofList({Variant::ofList({Variant::number(1), Variant::number(4)}),
                                                                Variant::ofList({Variant::number(0), Variant::number(2)})})},
                                      {"interpolation", Variant::string("linear")}});
    // An empty string means the value was accepted; anything else is the error text.
    EXPECT_EQ(FieldTraits<AnimationCurve>::set(c, v, strict), "");
    // The keys were given as time 1 then time 0. Once sorted, the midpoint between 2 and 4 is 3.
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 3.f);  // keys are sorted by time
    EXPECT_NE(FieldTraits<AnimationCurve>::set(c, Variant::ofMap({{"interpolation", Variant::string("wobbly")}, {"keys", Variant::ofList({})}}), strict), "");
    EXPECT_NE(FieldTraits<AnimationCurve>::set(c, Variant::number(3), strict), "");
}

TEST_F(AnimationTest, AnimatorStatesFollowBooleans) {
    // Idle has no condition, so it is the state left over when "walk" is false, although Walk is
    // listed first.
    auto b = SceneBuild::fromText(R"({"objects": [{"name": "Walker", "components": [{"type": "Animator",
        "parameters": {"walk": false},
        "states": [{"name": "Walk", "when": "walk", "tracks": [{"property": "position.y",
                      "curve": {"keys": [[0, 0], [0.5, 1], [1, 0]], "interpolation": "linear"}}]},
                   {"name": "Idle"}]}]}]})", "scenes/anim.json");
    ASSERT_TRUE(b->run()) << b->error();
    b->commit();
    auto* a = world().findByPath("Walker")->getComponent<Animator>();
    frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    EXPECT_FALSE(a->getBool("walk"));
    a->setBool("walk", true);
    frames(16, 1.f / 64.f);  // the state starts on the first frame, then a quarter second
    EXPECT_EQ(a->currentState(), "Walk");
    // 15 of the 16 frames advance the state: 15/64 is 0.234 s, and the curve climbs 1 in 0.5 s,
    // giving a height of 0.469.
    EXPECT_NEAR(a->stateTime(), 0.234f, 0.01f);
    EXPECT_NEAR(a->object().localPosition().y, 0.47f, 0.03f);
    a->setBool("walk", false);
    frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    // A parameter nobody set reads as false.
    EXPECT_FALSE(a->getBool("never set"));
}

}  // namespace
}  // namespace kerb::test
