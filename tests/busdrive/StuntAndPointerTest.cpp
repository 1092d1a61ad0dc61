// Slow motion over a ramp (its timeline, the camera's distance bounds, a second stunt, freezing
// through `isstunt`) and the bus pointer of the map view.
#include <gtest/gtest.h>

#include "BusRig.h"
#include "busdrive/CarPointerScript.h"
#include "busdrive/StuntSlowMotion.h"

namespace kerb::test {
namespace {

// Checks two bus components on the rig: the slow motion that a zone tagged "stunt" starts, and the
// map pointer that follows the chosen bus. The stunt tests mostly call onZoneEnter() directly and
// then step frames, watching the time scale, the chase camera and the reset button. The sequence
// runs on game time, so a slowed second takes more frames, and gameSeconds() waits by the game
// clock instead of a frame count. The pointer picks its bus as it begins, so the bus number is
// stored before the pointer is made.
class StuntTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        // Written after the base SetUp, which empties the store, and before start(), so the HUD
        // skips the instructions.
        keys::info.write(1);
        buildCamera();
        buildCars(1);
        buildHud();
        stunt = buses[0]->addComponent<StuntSlowMotion>();
        stunt->car1com = coms[0];
        stunt->startingdistance = 8.f;
        stunt->enddistance = 12.f;
        start();
        // start() leaves time frozen; without this line gameSeconds() would never return, because
        // game time would stand still.
        Time::setTimeScale(1.f);
        follow->smoothFollow.distance = 8.f;
    }
    /// Frames of 1/60 s of real time until `s` seconds of game time have passed.
    void gameSeconds(double s) {
        const double end = Time::time() + s;
        while (Time::time() < end - 1e-6) frames(1);
    }
    StuntSlowMotion* stunt = nullptr;
};

TEST_F(StuntTest, TheSequenceRunsOnGameTimeZeroPointFourThenOnePointThreeThenOnePointFour) {
    Collider* ramp = zone("Ramp", "stunt");
    const double t0 = Time::time();
    stunt->onZoneEnter(*ramp);
    EXPECT_FALSE(ramp->enabled());
    EXPECT_FALSE(reset->activeSelf());
    gameSeconds(0.38);
    EXPECT_TRUE(follow->smoothFollow.followVelocity);
    EXPECT_EQ(Time::timeScale(), 1.f);
    gameSeconds(0.05);
    EXPECT_FALSE(follow->smoothFollow.followVelocity);
    EXPECT_TRUE(stunt->iscommove);
    frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), StuntSlowMotion::kSlowScale);
    // The camera pulls back from 8 to exactly 12 and is held there: the highest value seen shows
    // that it got that far, the check in each frame that it went no farther.
    float farthest = 0.f;
    while (Time::time() - t0 < 1.28) {
        frames(1);
        farthest = std::max(farthest, follow->smoothFollow.distance);
        EXPECT_LE(follow->smoothFollow.distance, 12.f);
    }
    EXPECT_FLOAT_EQ(farthest, 12.f);
    EXPECT_FALSE(stunt->isdistancefar);
    while (Time::time() - t0 < 1.32) frames(1);
    EXPECT_TRUE(stunt->isdistancefar);
    while (Time::time() - t0 < 1.38) frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), StuntSlowMotion::kSlowScale);
    while (Time::time() - t0 < 1.42) frames(1);
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_TRUE(follow->smoothFollow.followVelocity);
    EXPECT_TRUE(reset->activeSelf());
    frames(120);
    EXPECT_FLOAT_EQ(follow->smoothFollow.distance, 8.f);  // closed in, never nearer
    const float yaw = coms[0]->eulerAngles().y;
    frames(6);
    // Six frames are 0.1 s, and 200 x 0.1 is 20 degrees. Adding 720 before the remainder keeps a
    // wrapped angle positive: from 350 to 10 the difference is -340, then 380, then 20.
    EXPECT_NEAR(std::fmod(coms[0]->eulerAngles().y - yaw + 720.f, 360.f), 20.f, 0.05f);  // 200 deg/s keeps on
}

TEST_F(StuntTest, ASecondStuntSlowsTimeAgainWithoutPullingBackAndAPauseIsNotReplaced) {
    stunt->onZoneEnter(*zone("Ramp1", "stunt"));
    // Three seconds is well past the 1.4 s end of the first sequence, so the second ramp starts
    // from normal time.
    gameSeconds(3.0);
    stunt->onZoneEnter(*zone("Ramp2", "stunt"));
    gameSeconds(0.45);
    EXPECT_FALSE(follow->smoothFollow.followVelocity);
    frames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), StuntSlowMotion::kSlowScale);
    for (int k = 0; k < 60; ++k) {
        frames(1);
        EXPECT_FLOAT_EQ(follow->smoothFollow.distance, 8.f);
    }
    Time::setTimeScale(0.f);  // a pause during the slow motion
    frames(3);
    EXPECT_EQ(Time::timeScale(), 0.f);
}

TEST_F(StuntTest, TheFollowDistanceNeverDropsBelowTheNearestWithoutAStunt) {
    follow->smoothFollow.distance = 3.f;
    frames(1);
    EXPECT_FLOAT_EQ(follow->smoothFollow.distance, 8.f);
    zone("Other", "Untagged");
    stunt->onZoneEnter(*World::get().find("Other")->getComponent<Collider>());
    // A zone without the stunt tag starts nothing, so the reset button stays; a stunt would have
    // hidden it at once.
    EXPECT_TRUE(reset->activeSelf());
}

TEST_F(StuntTest, FreezingThroughIsstuntGivesBackTheExactVelocities) {
    auto* rb = buses[0]->getComponent<Rigidbody>();
    buses[0]->addComponent<BoxCollider>();
    frames(2);
    rb->setVelocity(vec3(3.f, 1.f, 12.f));
    rb->setAngularVelocity(vec3(0.f, 0.5f, 0.f));
    frames(1);
    const vec3 v = rb->velocity(), w = rb->angularVelocity();
    stunt->isstunt = true;
    frames(1);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_TRUE(stunt->m_pausedState);
    EXPECT_NEAR(glm::length(stunt->m_velocity - v), 0.f, 0.3f);  // as of the step that froze it
    // The release is compared with what the component saved, not with v and w, which were read a
    // step earlier.
    const vec3 savedV = stunt->m_velocity, savedW = stunt->m_angularVelocity;
    frames(30);
    stunt->isstunt = false;
    // One physics step: release and give back, before the world moves it.
    frames(1, Time::fixedDelta());
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_NEAR(glm::length(rb->velocity() - savedV), 0.f, 0.05f);
    EXPECT_NEAR(glm::length(rb->angularVelocity() - savedW), 0.f, 0.05f);
    (void)w;
}

class PointerTest : public BusTest {
protected:
    CarPointerScript* pointer(float height = 40.f, float pitch = 30.f) {
        // Created inactive so that height and pitch are in place before the component first runs.
        Object* o = make("Pointer", nullptr, false);
        o->setPosition(vec3(0.f, height, 0.f));
        o->setEulerAngles(vec3(pitch, 0.f, 0.f));
        auto* p = o->addComponent<CarPointerScript>();
        o->setActive(true);
        frames(1);
        return p;
    }
};

TEST_F(PointerTest, FollowsTheChosenBusAcrossAtItsOwnHeightAndTurnsWithIt) {
    buildCars(4);
    keys::SelectedBus.write(3);
    CarPointerScript* p = pointer();
    ASSERT_EQ(p->SelectedCar.get(), buses[2]);
    buses[2]->setPosition(vec3(10.f, 7.f, -4.f));  // up a slope
    buses[2]->setEulerAngles(vec3(0.f, 90.f, 0.f));
    frames(1);
    // Only x and z come from the bus; the pointer stays at 40 although the bus is at 7. Its own 30
    // degree pitch is kept, and the bus's yaw of 90 appears in both y and z.
    const vec3 at = p->object().position();
    EXPECT_FLOAT_EQ(at.x, 10.f);
    EXPECT_FLOAT_EQ(at.y, 40.f);
    EXPECT_FLOAT_EQ(at.z, -4.f);
    const vec3 e = p->object().eulerAngles();
    EXPECT_NEAR(e.x, 30.f, 1e-3f);
    EXPECT_NEAR(e.y, 90.f, 1e-3f);
    EXPECT_NEAR(e.z, 90.f, 1e-3f);
}

TEST_F(PointerTest, BusOneWhenNeverChosenAndNoPointerForABusThatIsNotThere) {
    buildCars(4);
    EXPECT_EQ(pointer()->SelectedCar.get(), buses[0]);
    for (int bad : {0, 5, -2}) {
        World::get().reset();
        buses.clear();
        coms.clear();
        buildCars(4);
        keys::SelectedBus.write(bad);
        // Cleared after the world is built, so the single line counted below comes from the
        // pointer's start.
        Log::clear();
        CarPointerScript* p = pointer();
        EXPECT_EQ(p->SelectedCar.get(), nullptr) << bad;
        EXPECT_EQ(Log::captured().size(), 1u) << bad;
        buses[0]->setPosition(vec3(50.f, 0.f, 50.f));
        frames(1);
        EXPECT_FLOAT_EQ(p->object().position().x, 0.f);
    }
}

}  // namespace
}  // namespace kerb::test
