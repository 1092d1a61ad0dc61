// The shipped bus level 1 played as a player does: the keys drive from OK while a notice counts
// down to the on-screen buttons, and a reset (R or the RESET button) puts the bus upright on the
// road at the start, or at the last stop it left, and changes nothing else of the level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "busdrive/GameplayScript.h"
#include "busdrive/ObjectiveDialogScript.h"
#include "busdrive/ParkingPositionScript.h"
#include "busdrive/PauseMenuScript.h"
#include "platform/input/Input.h"
#include "platform/core/Mesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/StaticBatches.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class BusLevelSceneTest : public ShippedScenesTest {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        start();
    }
    /// Level 1 from the bus family's main menu, its objective panel up.
    void start() {
        SceneManager::get().reset();
        keys::CurrentLevel.write(1);
        keys::info.write(1);
        ASSERT_TRUE(SceneManager::get().loadNow("MainMenu").ok());  // the bus family's way in
        ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(2);
        hud = world().findComponent<GameplayScript>();
        dialog = world().findComponent<ObjectiveDialogScript>();
        bus = world().findByPath("City/Cars/Bus1");
        level = world().findByPath("City/Levels/Level1");
        ASSERT_TRUE(hud && dialog && bus && level);
    }
    void TearDown() override {
        Input::setKey("r", false);
        Input::setKey("up", false);
        PauseMenuScript::isGamePaused = false;
        Time::setTimeScale(1.f);
        ShippedScenesTest::TearDown();
    }
    static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    static void tap(const char* key) {
        Input::setKey(key, true);
        frames(1);
        Input::setKey(key, false);
        frames(1);
    }
    void pressR() {
        Input::setKey("r", true);
        frames(1);
        Input::setKey("r", false);
    }
    /// Wedged on its side on the grass between two streets.
    void wreck() {
        bus->setPosition({-20.f, 1.5f, -20.f});
        bus->setEulerAngles({0.f, 130.f, 85.f});
        frames(30);
    }
    void expectBackOnTheRoad(vec3 at, float heading) {
        EXPECT_NEAR(bus->position().x, at.x, 0.3f);
        EXPECT_NEAR(bus->position().z, at.z, 0.5f);
        EXPECT_LT(bus->position().y, 1.f) << "settled on its wheels";
        EXPECT_GT(bus->up().y, 0.99f) << "upright";
        EXPECT_NEAR(std::remainder(bus->eulerAngles().y - heading, 360.f), 0.f, 1.f);
    }

    GameplayScript* hud = nullptr;
    ObjectiveDialogScript* dialog = nullptr;
    Object *bus = nullptr, *level = nullptr;
};

TEST_F(BusLevelSceneTest, TheKeysDriveFromOkWhileTheNoticeCountsDownToTheButtons) {
    Object* notice = world().findByPath("City/BusHUD/ReadyNotice");
    Object* buttons = world().findByPath("City/BusHUD/GameButtons");
    ASSERT_TRUE(notice && buttons);
    EXPECT_FALSE(notice->activeSelf());
    dialog->OkButtonClicked();
    frames(1);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_NE(notice->getComponent<Text>()->text.find("BUTTONS IN 10"), std::string::npos);
    Input::setKey("up", true);
    seconds(3.0);
    EXPECT_GT(keys::BusSpeed.read(), 3.f) << "the arrow keys drive before the buttons show";
    EXPECT_NE(notice->getComponent<Text>()->text.find("BUTTONS IN 7"), std::string::npos);
    EXPECT_FALSE(buttons->activeSelf());
    Input::setKey("up", false);
    seconds(7.3);
    EXPECT_TRUE(buttons->activeSelf());
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(BusLevelSceneTest, KeysPressTheShowingDialogsButtonPauseAndOpenTheDoor) {
    Object* objective = world().findByPath("City/BusHUD/objective");
    Object* pauseMenu = world().findByPath("City/BusHUD/pausedialouge");
    Object* stop = level->findChild("Stop1");
    ASSERT_TRUE(objective && pauseMenu && stop);
    Object* door = stop->findChild("DoorCanvas");
    ASSERT_TRUE(door);
    ASSERT_TRUE(objective->activeInHierarchy());
    tap("return");
    EXPECT_FALSE(objective->activeInHierarchy()) << "Return is the objective's OK";
    EXPECT_TRUE(GameplayScript::isGameStarted);
    seconds(1.0);  // the driving buttons are still to come; the pause button is there
    tap("escape");
    EXPECT_TRUE(pauseMenu->activeInHierarchy()) << "Escape pauses from OK on";
    tap("escape");
    EXPECT_FALSE(pauseMenu->activeInHierarchy());

    seconds(9.5);  // the on-screen driving buttons show
    tap("space");
    EXPECT_FALSE(pauseMenu->activeInHierarchy()) << "Space while driving is no dialog key";
    tap("escape");
    EXPECT_TRUE(pauseMenu->activeInHierarchy()) << "Escape pauses";
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 0.f);
    tap("escape");
    EXPECT_FALSE(pauseMenu->activeInHierarchy()) << "and resumes";
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 1.f);

    // In the stop the door button comes; a key opens the door, but not through the pause menu.
    bus->setPosition(stop->position() + vec3(0.f, 0.3f, 0.f));
    for (int k = 0; k < 60 * 10 && !door->activeInHierarchy(); ++k) frames(1);
    ASSERT_TRUE(door->activeInHierarchy());
    tap("escape");
    ASSERT_TRUE(pauseMenu->activeInHierarchy());
    tap("return");
    EXPECT_FALSE(pauseMenu->activeInHierarchy()) << "Return resumes";
    EXPECT_TRUE(door->activeInHierarchy()) << "and leaves the door to the next press";
    tap("e");
    EXPECT_FALSE(door->activeInHierarchy()) << "E opens the door";
    for (int k = 0; k < 60 * 30 && world().findByPath("City/Levels/Level1/Stop1"); ++k) frames(1);
    EXPECT_EQ(world().findByPath("City/Levels/Level1/Stop1"), nullptr) << "the passenger got off";
}

TEST_F(BusLevelSceneTest, AResultThatComesUpByItselfTakesNoKeyInItsFirstSecond) {
    // Return pressed for the last bay's door, or Escape to pause, as the result comes up: the
    // result's buttons wait until it has been on screen a second.
    struct Case {
        bool complete;
        const char* key;
    };
    for (Case c : {Case{true, "return"}, Case{true, "escape"}, Case{false, "return"}, Case{false, "escape"}}) {
        SCOPED_TRACE(std::string(c.complete ? "complete, " : "fail, ") + c.key);
        start();
        dialog->OkButtonClicked();
        frames(5);
        const ObjectRef result =
            world().findByPath(c.complete ? "City/BusHUD/GameCompleteDialog" : "City/BusHUD/GameFailDialog");
        ASSERT_TRUE(result.get());
        c.complete ? hud->ShowGameComplete() : hud->ShowGameOver();
        // A pressed button leaves the scene: a load under way, or done and the dialog gone.
        const auto pressed = [&] { return SceneManager::get().changePending() || !result.get(); };
        for (int k = 0; k < 2; ++k) {
            tap(c.key);
            EXPECT_FALSE(pressed()) << k;
            seconds(0.45);
        }
        seconds(0.1);
        tap(c.key);
        EXPECT_TRUE(pressed()) << "a second on, the key presses its button";
    }
}

TEST_F(BusLevelSceneTest, TheMapMarkerCoversTheBusAndNoMoreSoTheMapShowsWhereItIs) {
    // The marker's footprint, seen from the map camera straight above: the box round its parts.
    const auto footprint = [](const char* path, vec3& lo, vec3& hi) {
        lo = vec3(1e9f), hi = vec3(-1e9f);
        const Object* o = world().findByPath(path);
        ASSERT_TRUE(o);
        std::vector<const Object*> parts{o};
        for (size_t k = 0; k < o->childCount(); ++k) parts.push_back(o->child(k));
        for (const Object* p : parts)
            if (auto* f = p->getComponent<MeshFilter>()) {
                vec3 c, e;
                worldBox(p->localToWorld(), f->mesh()->bounds, c, e);
                lo = glm::min(lo, c - e), hi = glm::max(hi, c + e);
            }
    };
    dialog->OkButtonClicked();
    frames(10);
    vec3 lo, hi, busLo, busHi;
    footprint("City/Pointer", lo, hi);
    footprint("City/Cars/Bus1/body", busLo, busHi);
    for (int axis : {0, 2}) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR((lo[axis] + hi[axis]) / 2.f, (busLo[axis] + busHi[axis]) / 2.f, 0.3f) << "centred on the bus";
        EXPECT_LT(hi[axis] - lo[axis], busHi[axis] - busLo[axis] + 1.2f) << "hardly bigger than the bus";
    }
    // Driving and turning, the marker and the map camera stay over the bus.
    Input::setKey("up", true);
    seconds(3.0);
    Input::setKey("right", true);
    seconds(1.0);
    Input::setKey("right", false);
    Input::setKey("up", false);
    const Object* marker = world().findByPath("City/Pointer");
    const Object* map = world().findByPath("City/MapCamera");
    ASSERT_TRUE(marker && map);
    EXPECT_GT(std::abs(std::remainder(bus->eulerAngles().y, 360.f)), 5.f) << "the bus turned";
    EXPECT_NEAR(std::remainder(marker->eulerAngles().y - bus->eulerAngles().y, 360.f), 0.f, 1.f);
    const vec2 at(bus->position().x, bus->position().z);
    EXPECT_LT(glm::distance(vec2(marker->position().x, marker->position().z), at), 0.5f);
    EXPECT_LT(glm::distance(vec2(map->position().x, map->position().z), at), 0.5f);
}

TEST_F(BusLevelSceneTest, ResetPutsTheBusOnTheRoadAtTheStartThenAtTheLastStopAndChangesNothingElse) {
    Object* start = level->findChild("StartPoint");
    Object* stop = level->findChild("Stop1");
    Object* final = level->findChild("Final");
    ASSERT_TRUE(start && stop && final);
    const vec3 stopAt = stop->position();

    pressR();  // before OK the level is frozen: nothing moves
    frames(5);
    EXPECT_NEAR(glm::length(bus->position() - start->position()), 0.f, 0.01f);

    dialog->OkButtonClicked();
    frames(5);
    wreck();
    const float clock = hud->currentTime;
    pressR();
    frames(90);
    expectBackOnTheRoad(start->position(), 0.f);
    EXPECT_LT(hud->currentTime, clock) << "the clock goes on";
    EXPECT_TRUE(stop->activeSelf());
    EXPECT_FALSE(final->activeSelf());

    // Parked in the stop: a reset leaves the bus where the bay holds it.
    bus->setPosition(stopAt + vec3(0.f, 0.3f, 0.f));
    frames(90);
    auto* bay = stop->getComponent<ParkingPositionScript>();
    ASSERT_TRUE(bay && bay->isReadyTostartParking);
    world().findComponent<GameplayScript>()->ResetButtonClicked();
    frames(5);
    EXPECT_NEAR(bus->position().z, stopAt.z, 0.05f);

    // The passenger off, the bus goes on; a wreck now is put right at the stop.
    bay->DoorOpenButtonClicked();
    for (int k = 0; k < 60 * 30 && world().findByPath("City/Levels/Level1/Stop1"); ++k) frames(1);
    ASSERT_EQ(world().findByPath("City/Levels/Level1/Stop1"), nullptr) << "the passenger got off";
    EXPECT_FALSE(bus->getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(final->activeSelf());
    wreck();
    hud->ResetButtonClicked();
    frames(90);
    expectBackOnTheRoad(stopAt, 0.f);
    EXPECT_TRUE(final->activeSelf());
    EXPECT_FALSE(world().findByPath("City/BusHUD/GameCompleteDialog")->activeSelf());
}

TEST_F(BusLevelSceneTest, TheFirstViewIsFromBehindTheBusWhicheverWayTheLevelStarts) {
    for (int levelNo : {1, 3, 5}) {  // starting north, east and west
        SCOPED_TRACE(levelNo);
        keys::CurrentLevel.write(levelNo);
        ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(3);  // frozen behind the objective
        Object* cam = world().findByPath("City/BusCamera");
        Object* driven = world().findByPath("City/Cars/Bus1");
        ASSERT_TRUE(cam && driven);
        vec3 look = cam->forward(), ahead = driven->forward();
        look.y = ahead.y = 0.f;
        EXPECT_GT(glm::dot(glm::normalize(look), glm::normalize(ahead)), 0.95f);
    }
}

}  // namespace
}  // namespace kerb::test
