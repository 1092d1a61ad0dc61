// The timed add-ons: the emergency light bar's double flash and the afterburner flame cycle.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "platform/render/LensFlare.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "vehicle/FlameAnimation.h"
#include "vehicle/LensFlayerHandlerScript.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Two flares under one car, both dark at the start and handed to the script before its first
// frame, so a lit flare can only be the script's doing.
class LightBarTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Object* car = world().createObject("Police");
        blue = world().createObject("Blue", car)->addComponent<LensFlare>();
        red = world().createObject("Red", car)->addComponent<LensFlare>();
        blue->setEnabled(false);
        red->setEnabled(false);
        bar = car->addComponent<LensFlayerHandlerScript>();
        bar->car1BL = blue;
        bar->car1RL = red;
    }
    // Runs whole 10 ms frames until `seconds` of game time have passed since the first frame.
    void runTo(double seconds) {
        while (Time::time() + 1e-9 < seconds + kStart) frames(1, 0.01f);
    }
    // runTo adds this offset, so the times in the tests count from the moment the script begins.
    // Its slack of 1e-9 keeps a sum of 0.01 s frames that lands just under the target from costing
    // one frame more.
    static constexpr double kStart = 0.01;  // the component begins in the first frame
    LensFlare* blue = nullptr;
    LensFlare* red = nullptr;
    LensFlayerHandlerScript* bar = nullptr;
};

TEST_F(LightBarTest, FlashesBlueTwiceThenRedTwiceEverySecond) {
    frames(1, 0.01f);
    struct Case {
        double at;
        bool blueOn, redOn;
    };
    // The times must ascend, because runTo only moves forward and runs no frame for a moment
    // already past. They keep clear of the switching moments, so a frame of rounding does not
    // matter, and those above 1 s show that the cycle repeats.
    const Case cases[] = {
        {0.05, true, false}, {0.15, false, false}, {0.25, true, false}, {0.35, false, false},
        {0.55, false, true}, {0.65, false, false}, {0.75, false, true}, {0.95, false, false},
        {1.05, true, false}, {1.55, false, true},  {2.05, true, false},
    };
    for (const auto& c : cases) {
        runTo(c.at);
        EXPECT_EQ(blue->enabled(), c.blueOn) << "at " << c.at;
        EXPECT_EQ(red->enabled(), c.redOn) << "at " << c.at;
    }
}

TEST_F(LightBarTest, PauseFreezesTheLightsAndDeactivationStopsThem) {
    frames(1, 0.01f);
    runTo(0.05);
    Time::setTimeScale(0.f);
    // These frames last a second of real time but add no game time, so the blue flash of 0.05 s is
    // still lit and runTo(0.55) afterwards lands in the first red flash.
    frames(100, 0.01f);
    EXPECT_TRUE(blue->enabled());
    Time::setTimeScale(1.f);
    runTo(0.55);
    EXPECT_TRUE(red->enabled());
    // Switching the object off ends the cycle for good, and switching it on again does not begin a
    // new one. A running cycle would have red dark around 2.0 s, as it is at 0.95 and 1.05, so a
    // lit red shows that nothing ran.
    bar->object().setActive(false);
    bar->object().setActive(true);
    runTo(2.0);  // not restarted: red stays as it was left
    EXPECT_TRUE(red->enabled());
    EXPECT_FALSE(blue->enabled());
}

class FlameTest : public CoreTest {};

// The same script has to drive either kind of picture, so the whole sequence is run once for each.
TEST_F(FlameTest, CyclesFourSpritesWithABlankBetweenCyclesOnAnImageOrAWorldSprite) {
    for (bool inWorld : {false, true}) {
        test::engine().reset();
        Object* burner = world().createObject("AfterBurner");
        Object* flame = world().createObject("Flame", burner);
        // Both branches are cast to the common base so that the conditional has one type. The
        // lambda below casts back by the same flag, which must therefore not change in between.
        Component* pic = inWorld ? static_cast<Component*>(flame->addComponent<SpriteRenderer>())
                                 : static_cast<Component*>(flame->addComponent<Image>());
        auto sprite = [&] { return inWorld ? static_cast<SpriteRenderer*>(pic)->sprite : static_cast<Image*>(pic)->sprite; };
        auto* anim = burner->addComponent<FlameAnimation>();
        anim->flame1 = "flame_1";
        anim->flame2 = "flame_2";
        anim->flame3 = "flame_3";
        anim->flame4 = "flame_4";
        anim->Flame = flame;
        pic->setEnabled(false);
        // 10 ms frames; the waits of 0.03 s end on the 3rd, 6th, ... frame after the start.
        std::vector<std::string> seen;
        // A cycle is 15 frames, three blank and three for each of four sprites, so 31 frames cover
        // two full cycles and the first frame of a third.
        for (int i = 0; i < 31; ++i) {
            frames(1, 0.01f);
            // A hidden picture may still hold its last sprite name, so the blank is read from the
            // enabled flag and not from the name.
            seen.push_back(pic->enabled() ? sprite() : "-");
        }
        const std::vector<std::string> cycle = {"-", "-", "-", "flame_1", "flame_1", "flame_1", "flame_2", "flame_2",
                                                "flame_2", "flame_3", "flame_3", "flame_3", "flame_4", "flame_4",
                                                "flame_4"};
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cycle[i % cycle.size()]) << "frame " << i;
        EXPECT_TRUE(Log::captured().empty());
    }
}

}  // namespace
}  // namespace kerb::test
