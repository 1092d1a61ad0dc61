// The shipped career scenes hold what the career code relies on: ten routes whose checkpoints,
// end point and zones are wired as the controller and the vehicle-side triggers expect, six
// drivable vehicles, and a result screen with every panel and label set.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "../platform/core/CoreFixture.h"
#include "career/FinalGameOver.h"
#include "career/HudCameraScript.h"
#include "career/LookAtCheckPoint.h"
#include "objectives/StuntFailScript.h"
#include "objectives/StuntFinalPosition.h"
#include "platform/physics/Collider.h"
#include "platform/render/LensFlare.h"
#include "platform/core/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "platform/store/Store.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"
#include "world/SteeringWheel.h"

namespace kerb::test {
namespace {

class CareerScenesTest : public ShippedScenesTest {
protected:
    // Both conditions count: a solid collider with the right tag fails, and so does a trigger with
    // another tag. A null object or one without a collider gives false, so callers need no check
    // of their own.
    static bool isTriggerTagged(Object* o, const char* tag) {
        auto* c = o ? o->getComponent<Collider>() : nullptr;
        return c && c->isTrigger && o->compareTag(tag);
    }
};

// Level numbers are stored from 1 while hud->levels is indexed from 0, so the stored level 4 is
// the entry at l == 3. That entry alone is expected built and running after the load; the other
// nine are built inside the loop and then held to the same wiring rules.
TEST_F(CareerScenesTest, EveryRouteRevealsInOrderAndEndsInAFinishVolume) {
    keys::modeSelect.write(1);
    keys::Level.write(4);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(2);
    HudCameraScript* hud = HudCameraScript::instance.get();
    ASSERT_TRUE(hud);
    ASSERT_EQ(hud->levels.size(), 10u);
    for (size_t l = 0; l < hud->levels.size(); ++l) {
        SCOPED_TRACE("level " + std::to_string(l + 1));
        // Only the stored level is built; each other one is built here, as its choice would.
        EXPECT_EQ(hud->levels[l].EndPoint.get() != nullptr, l == 3);
        // The entry is read only after this call: for a level other than the stored one EndPoint
        // is still null before it, as the check above shows.
        buildReferenced(*hud, "levels", static_cast<long>(l));
        const LevelInfo& li = hud->levels[l];
        Object* end = li.EndPoint.get();
        ASSERT_TRUE(end);
        Object* route = end->parent();
        ASSERT_TRUE(route);
        EXPECT_EQ(route->activeSelf(), l == 3);  // only the stored level's route runs
        EXPECT_FALSE(end->activeSelf());
        bool finish = false, fail = false;
        // The Finish volume is sought among the end point's children, not on the end point itself.
        // One match is enough, so further children without the tag do no harm.
        for (Object* c : end->children()) finish = finish || isTriggerTagged(c, "Finish");
        EXPECT_TRUE(finish) << "the end point carries no Finish volume";
        // An empty list must stop the test here, since the loop below would otherwise run no
        // checks and pass.
        ASSERT_FALSE(li.checkPoints.empty());
        for (size_t i = 0; i < li.checkPoints.size(); ++i) {
            Object* cp = li.checkPoints[i].get();
            ASSERT_TRUE(cp);
            EXPECT_EQ(cp->parent(), route);
            EXPECT_TRUE(isTriggerTagged(cp, "CheckPoint"));
            // The object's own flag is compared, not its state in the hierarchy: nine of the ten
            // routes are inactive, so even their first checkpoint is not active in the hierarchy.
            EXPECT_EQ(cp->activeSelf(), i == 0);
        }
        // The Fail volume has to be a direct child of the route, beside the checkpoints, where it
        // is switched on and off together with the route.
        for (Object* c : route->children()) fail = fail || isTriggerTagged(c, "Fail");
        EXPECT_TRUE(fail) << "nothing catches a vehicle falling off the track";
    }
}

// The stored vehicle number counts from 1, so Vehicle 3 is child 2 of the object tagged "Cars".
// The order of those children is therefore part of what the scene must keep: moving a car in the
// list changes which one a stored number picks.
TEST_F(CareerScenesTest, SixVehiclesCarryTheCareerTriggersAndOnlyTheChosenOneDrives) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::Vehicle.write(3);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(3);
    Object* cars = world().findWithTag("Cars");
    ASSERT_TRUE(cars);
    ASSERT_EQ(cars->childCount(), 6u);
    for (size_t i = 0; i < cars->childCount(); ++i) {
        Object* v = cars->child(i);
        SCOPED_TRACE(v->name());
        EXPECT_EQ(v->activeSelf(), i == 2);
        EXPECT_EQ(v->awaitingBuild(), i != 2) << "only the driven vehicle is built";
        // This has to come after the awaitingBuild check, which looks at the state the scene load
        // left behind. The component checks below then apply alike to the chosen car and to the
        // five that were still waiting.
        buildDeferred(*v);
        EXPECT_TRUE(v->getComponent<VehicleController>());
        EXPECT_TRUE(v->getComponent<LookAtCheckPoint>());
        EXPECT_TRUE(v->getComponent<StuntFinalPosition>());
        EXPECT_TRUE(v->getComponent<StuntFailScript>());
        // The flare is found by its path and carries a second flare as its first child, so
        // renaming or reordering these objects in the scene breaks the lookup.
        Object* flare = v->findChild("body/BackLightFlare");
        ASSERT_TRUE(flare);
        EXPECT_TRUE(flare->getComponent<LensFlare>());
        ASSERT_TRUE(flare->child(0));
        EXPECT_TRUE(flare->child(0)->getComponent<LensFlare>());
        ASSERT_TRUE(v->child(0));
        EXPECT_FALSE(v->child(0)->activeSelf()) << "the first child is the finish effect";
        auto* wheel = v->getComponent<SteeringWheel>();
        ASSERT_TRUE(wheel);
        EXPECT_TRUE(wheel->UI_Element.get());
        // Each wheel must read its own vehicle; one wired to another of the six cars fails here.
        EXPECT_EQ(wheel->InputController.get(), v);
    }
    EXPECT_EQ(world().findWithTag("Player"), cars->child(2));
}

// Negative wheelAngle is a turn to the left. Thirty frames, half a second, must bring the wheel
// past half of its maximum, and thirty more without keys must bring it back to exactly 0, with no
// tolerance.
TEST_F(CareerScenesTest, TheWheelTurnsWithTheKeysAndThePedalsShowWhenTheyArePressed) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(2);
    auto* wheel = world().findWithTag("Player")->getComponent<SteeringWheel>();
    auto* gas = world().findByPath("CareerHUD/controls/Accelerator")->getComponent<EventTrigger>();
    auto* brake = world().findByPath("CareerHUD/controls/Brake")->getComponent<EventTrigger>();
    Input::setKey("left", true);
    Input::setKey("up", true);
    frames(30);
    EXPECT_LT(wheel->wheelAngle, -0.5f * wheel->maximumSteeringAngle)
        << "the picture turns left with the key";
    EXPECT_TRUE(gas->isPressed());
    EXPECT_FALSE(brake->isPressed());
    Input::setKey("left", false);
    Input::setKey("up", false);
    frames(30);
    EXPECT_EQ(wheel->wheelAngle, 0.f) << "and comes back with it";
    EXPECT_FALSE(gas->isPressed());
    Input::reset();
    // A driver that sets the input itself each step (the autopilot) turns the picture too.
    auto* in = world().findWithTag("Player")->getComponent<VehicleStandardInput>();
    // The steer value is set anew before each frame, and the wheel has to settle in proportion to
    // it: with a maximum of 200, an input of 0.5 must show 100, within 0.001.
    for (int i = 0; i < 10; ++i) {
        in->SetSteerInput(0.5f);
        frames(1);
    }
    EXPECT_NEAR(wheel->wheelAngle, 0.5f * wheel->maximumSteeringAngle, 1e-3f);
}

// Both cases run in the same loaded level, so their order matters: the first needs a car that has
// passed no checkpoint, and the second drives through CheckPoint1 and leaves count at 1.
TEST_F(CareerScenesTest, ResetPutsTheCarUprightAtTheLastCheckpointAndChangesNothingElse) {
    keys::modeSelect.write(1);
    keys::Level.write(2);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(300);  // through the count: the controls are up
    HudCameraScript* hud = HudCameraScript::instance.get();
    Object* car = world().findWithTag("Player");
    Object* route = world().findByPath("Routes/Level2");
    ASSERT_TRUE(hud && car && route);
    ASSERT_TRUE(world().findByPath("CareerHUD/controls")->activeSelf());
    struct Case {
        const char* passed;  // the checkpoint driven through first, or none
        vec3 expectedAt;
        float expectedHeading;
    };
    // Taken before the car is moved, because with no checkpoint passed this is the place a reset
    // must return it to.
    const vec3 start = car->position();
    for (const Case& c : {Case{nullptr, start, 0.f}, Case{"CheckPoint1", {0.f, 0.6f, 60.f}, 0.f}}) {
        SCOPED_TRACE(c.passed ? c.passed : "none");
        if (c.passed) {
            // The car is put straight into the checkpoint volume instead of being driven there,
            // and the three frames that follow give the trigger time to raise count before it is
            // read.
            car->setPosition(route->findChild(c.passed)->position() + vec3(0.f, 0.6f, 0.f));
            frames(3);
            ASSERT_EQ(car->getComponent<LookAtCheckPoint>()->count, 1);
        }
        // Wedged on its side against a building off the road.
        car->setPosition({12.f, 1.f, 20.f});
        car->setEulerAngles({0.f, 130.f, 85.f});
        frames(30);
        // Read after the wedged half second and just before the key, so the later comparison
        // covers the reset itself.
        const float clock = hud->mytime;
        Input::setKey("r", true);
        // The key is down for a single frame; the 90 frames after it, a second and a half, let the
        // car drop and come to rest before its place is measured.
        frames(1);
        Input::setKey("r", false);
        frames(90);
        EXPECT_NEAR(car->position().x, c.expectedAt.x, 0.3f);
        EXPECT_NEAR(car->position().z, c.expectedAt.z, 0.5f);
        // The height is held against a fixed range of 0.05 to 0.55 and not against expectedAt.y,
        // which is where the car is set down before it settles.
        EXPECT_NEAR(car->position().y, 0.3f, 0.25f) << "settled on its wheels on the road";
        EXPECT_GT(car->up().y, 0.99f) << "upright";
        // The remainder lies between -180 and 180, so a heading of 359.9 against 0 gives -0.1 and
        // passes, where the plain difference would fail.
        EXPECT_NEAR(std::remainder(car->eulerAngles().y - c.expectedHeading, 360.f), 0.f, 1.f);  // 359.9 is 0
        EXPECT_GT(hud->mytime, clock) << "the clock goes on";
        EXPECT_EQ(car->getComponent<LookAtCheckPoint>()->count, c.passed ? 1 : 0);
        // CheckPoint2 is revealed by passing CheckPoint1, so it must still be hidden in the first
        // case and still be shown in the second: the reset neither reveals nor hides it.
        EXPECT_EQ(route->findChild("CheckPoint2")->activeSelf(), c.passed != nullptr);
    }
}

TEST_F(CareerScenesTest, ResultScreenHasEveryPanelAndNextSitsOnTheCompletePanelOnly) {
    keys::Level.write(10);
    keys::GameOver.write("Crash");
    ASSERT_TRUE(SceneManager::get().loadNow("Game Over").ok());
    frames(2);
    auto* screen = world().findComponent<FinalGameOver>();
    ASSERT_TRUE(screen);
    for (const ObjectRef* r : {&screen->crash, &screen->levelComplete, &screen->loading, &screen->earningTxt,
                               &screen->timeTxt, &screen->dialog, &screen->next})
        EXPECT_TRUE(r->get());
    EXPECT_TRUE(screen->crash.get()->activeSelf());
    EXPECT_EQ(screen->next.get()->parent(), screen->levelComplete.get());
    // The complete panel is not the one shown after a crash, but activeSelf ignores the parent, so
    // this proves that the button itself was switched off.
    EXPECT_FALSE(screen->next.get()->activeSelf());  // level 10 has no next
    EXPECT_TRUE(screen->click.valid() && screen->CrashClip.valid() && screen->levelCompleteClip.valid());
}

TEST_F(CareerScenesTest, TheCrashPanelSaysWhatHappened) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"FellOff", "OFF THE TRACK!", "The car fell off the track."},
        {"Crashed", "CRASHED!", "The car hit an obstacle."},
        {"", "CRASHED!", "The level ended."},
    };
    // The keys are written before the load because the screen takes its texts from them as it
    // comes up. Each pass loads the scene again, so the screen has to be looked up anew and no
    // pointer may be kept from the pass before.
    for (auto [reason, title, line] : cases) {
        SCOPED_TRACE(reason);
        keys::GameOver.write("Crash");
        keys::CrashReason.write(reason);
        ASSERT_TRUE(SceneManager::get().loadNow("Game Over").ok());
        frames(2);
        auto* screen = world().findComponent<FinalGameOver>();
        ASSERT_TRUE(screen->crashTitle.get() && screen->crashReason.get());
        EXPECT_EQ(screen->crashTitle.get()->text, title);
        EXPECT_EQ(screen->crashReason.get()->text, line);
        // Checked through the hierarchy, since the right text on a hidden panel would tell the
        // player nothing.
        EXPECT_TRUE(screen->crashReason.get()->object().activeInHierarchy());
    }
}

TEST_F(CareerScenesTest, TheResultTakesNoKeyInItsFirstSecondOnScreen) {
    // The result comes up by itself a few seconds after the finish (or the crash): Return or
    // Escape the player pressed while driving must not press RESTART, NEXT or MENU unseen.
    struct Case {
        const char* outcome;
        int level;  // 3 with "RateUs" 0 brings the rate dialog up over the complete panel
        const char* key;
    };
    const Case cases[] = {
        {"LevelComplete", 2, "return"}, {"LevelComplete", 2, "escape"}, {"Crash", 2, "return"},
        {"Crash", 2, "escape"},         {"LevelSkipped", 2, "return"},  {"LevelSkipped", 2, "escape"},
        {"LevelComplete", 3, "return"},
    };
    const auto tap = [](const char* key) {
        Input::setKey(key, true);
        frames(1);
        Input::setKey(key, false);
        frames(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outcome) + " at level " + std::to_string(c.level) + ", " + c.key);
        // Cleared before the case writes its keys, so that "RateUs" is back at 0 for the level 3
        // row and nothing an earlier result stored carries over.
        Store::instance().clearMemory();
        keys::GameOver.write(c.outcome);
        keys::Level.write(c.level);
        ASSERT_TRUE(SceneManager::get().loadNow("Game Over").ok());
        auto* screen = world().findComponent<FinalGameOver>();
        ASSERT_TRUE(screen && screen->loading.get() && screen->dialog.get());
        Object* loading = screen->loading.get();
        Object* dialog = screen->dialog.get();
        const bool rate = c.level == 3;
        // A tap takes 2 frames, so with the 26 after it the taps fall at frames 0 and 28, both
        // inside the first second. With the 6 extra frames the next tap comes at frame 62, just
        // past it.
        for (int k = 0; k < 2; ++k) {
            tap(c.key);
            EXPECT_FALSE(loading->activeSelf()) << k;
            EXPECT_EQ(dialog->activeSelf(), rate) << k;
            frames(26);  // 0.45 s
        }
        frames(6);
        tap(c.key);
        // With the dialog up, the first accepted key closes only the dialog, and the button under
        // it must stay unpressed. It takes a second tap to reach that button, which shows by the
        // loading panel coming up.
        if (rate) {
            EXPECT_FALSE(dialog->activeSelf()) << "a second on, the key answers the rate dialog";
            EXPECT_FALSE(loading->activeSelf());
            tap(c.key);
        }
        EXPECT_TRUE(loading->activeSelf()) << "a second on, the key presses its button";
    }
}

}  // namespace
}  // namespace kerb::test
