/*
 * Drives the tuto component on a car tagged Player and checks how its prompts, the time scale and
 * the audio pause move together. The opening prompt comes by itself as frames pass; the others
 * come from handing a marker's collider straight to onZoneEnter, so no physics contact is needed.
 * Dismissing a prompt sets the time scale to 1, and the last test adds a slowmotiontest component
 * that brings it to 0.5 on the following frame.
 */
#include <functional>

#include <gtest/gtest.h>

#include "FreeModeRig.h"
#include "freemode/slowmotiontest.h"
#include "freemode/tuto.h"

namespace kerb::test {
namespace {

class TutoTest : public FreeModeTest {
protected:
    // Builds the car inactive and activates it last, so tuto has its four prompt fields filled
    // before it first runs. The array order matters to Case::prompt below: 0 is plybtn, 1 brkbtn,
    // 2 lftbtn, 3 nosbtn.
    void build(bool slow) {
        for (Object*& p : prompts) p = make("prompt", nullptr, false);
        Object* car = make("Car", nullptr, false, "Player");
        t = car->addComponent<tuto>();
        t->plybtn = prompts[0];
        t->brkbtn = prompts[1];
        t->lftbtn = prompts[2];
        t->nosbtn = prompts[3];
        if (slow) make("Keeper", nullptr, false)->addComponent<slowmotiontest>()->object().setActive(true);
        car->setActive(true);
    }
    Object* prompts[4]{};
    tuto* t = nullptr;
};

TEST_F(TutoTest, AcceleratePromptFreezesTheGameTwoSecondsInWithoutPausingAudio) {
    build(false);
    frames(119);
    EXPECT_FALSE(prompts[0]->activeSelf());
    // Hidden after 119 frames and shown by frame 121, which leaves a frame of room on each side of
    // the two-second mark.
    frames(2);
    EXPECT_TRUE(prompts[0]->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
    EXPECT_FALSE(AudioListener::pause());
    t->playbtn();
    EXPECT_FALSE(prompts[0]->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
}

TEST_F(TutoTest, EachMarkerShowsItsPromptOnceAndPausesAudioUntilDismissed) {
    struct Case {
        const char* tag;
        int prompt;
        void (tuto::*dismiss)();
    };
    const Case cases[] = {{"Ply", 1, &tuto::breakbtn}, {"brk", 2, &tuto::leftbtn}, {"nitro", 3, &tuto::nos_btn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        fresh();
        build(false);
        frames(1);
        Collider* marker = prop(c.tag, vec3(0.f), true);
        t->onZoneEnter(*marker);
        // One prompt alone may be up: for "brk" the expected pattern is false, false, true, false.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(prompts[i]->activeSelf(), i == c.prompt);
        EXPECT_FALSE(marker->object().activeSelf());
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
        EXPECT_TRUE(AudioListener::pause());
        std::invoke(c.dismiss, t);
        EXPECT_FALSE(prompts[c.prompt]->activeSelf());
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
        EXPECT_FALSE(AudioListener::pause());
    }
}

TEST_F(TutoTest, OtherTagsChangeNothing) {
    build(false);
    frames(1);
    Collider* other = prop("CheckPoint", vec3(0.f), true);
    t->onZoneEnter(*other);
    EXPECT_TRUE(other->object().activeSelf());
    for (Object* p : prompts) EXPECT_FALSE(p->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(AudioListener::pause());
}

TEST_F(TutoTest, WithTheKeeperADismissGivesHalfSpeedFromTheNextFrameAndAPauseStaysAPause) {
    build(true);
    frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    t->onZoneEnter(*prop("Ply", vec3(0.f), true));
    frames(3);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);  // the keeper leaves a pause alone
    t->breakbtn();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
}

}  // namespace
}  // namespace kerb::test
