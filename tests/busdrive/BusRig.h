#pragma once
// A hand-built bus level for the HUD, menu, bay and slow-motion tests: the HUD with its panels,
// dialogs and driving buttons, `levelCount` level objects, "Cars" with four bus bodies, the
// sound objects found by name, and a chase camera. Scene changes go to a stub scene.
#include <string>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "busdrive/GameplayScript.h"
#include "busdrive/PauseMenuScript.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/store/Store.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "state/Keys.h"

namespace kerb::test {

class BusTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Store::instance().clearMemory();
        AudioListener::setPause(false);
        PauseMenuScript::isGamePaused = false;
        const std::string stub = "../career/stub.json";
        SceneManager::get().setCatalogue({{"GamePlay", stub}, {"MainMenu", stub}, {"Loading", stub}});
        Time::setTimeScale(1.f);
    }
    void TearDown() override {
        AudioListener::setPause(false);
        PauseMenuScript::isGamePaused = false;
        Store::instance().clearMemory();
        Time::setTimeScale(1.f);
        CoreTest::TearDown();
    }

    static Object* make(const std::string& name, Object* parent = nullptr, bool active = true,
                        const std::string& tag = "Untagged") {
        Object* o = world().createObject(name, parent);
        o->setTag(tag);
        o->setActive(active);
        return o;
    }
    static Text* label(const std::string& name, Object* parent) { return make(name, parent)->addComponent<Text>(); }
    static Collider* zone(const std::string& name, const std::string& tag, Object* parent = nullptr) {
        auto* c = make(name, parent, true, tag)->addComponent<BoxCollider>();
        c->isTrigger = true;
        return c;
    }

    /// The sound objects the HUD and dialogs find by name.
    void buildSounds() {
        for (const char* n : {"GPSound", "LevelCompleteSound", "LevelFailsound", "buttonclick"})
            make(n)->addComponent<AudioSource>()->playOnAwake = false;
    }

    /// "Cars" with `count` buses, each a rigid body tagged "Player" with a turning object.
    void buildCars(int count = 4) {
        cars = make("Cars", nullptr, true, "Cars");
        for (int k = 0; k < count; ++k) {
            Object* b = make("Bus" + std::to_string(k + 1), cars, true, "Player");
            b->addComponent<Rigidbody>()->useGravity = false;
            buses.push_back(b);
            coms.push_back(make("RoofSign", b));
        }
    }

    void buildCamera() {
        Object* cam = make("Main Camera", nullptr, true, "MainCamera");
        cam->addComponent<Camera>();
        follow = cam->addComponent<VehicleCameraController>();
    }

    /// Builds the HUD (inactive: its onBegin runs on the first frame after `start()`).
    void buildHud(int levelCount = 10, float levelTime = 90.f) {
        buildSounds();
        ui = make("HUD", nullptr, false);
        gameButtons = make("GameButtons", ui, false);
        left = make("LeftButton", gameButtons);
        right = make("RightButton", gameButtons);
        wheel = make("SteeringWheel", gameButtons);
        timeText = label("TimeText", ui);
        speed = label("Speed", ui);
        completeDialog = make("GameCompleteDialog", ui, false);
        failDialog = make("GameFailDialog", ui, false);
        gcTime = label("Gctimetext", completeDialog);
        gfTime = label("Gftimetext", failDialog);
        reward = label("RewardText", completeDialog);
        gpinfo = make("gpinfo", ui, false);
        objective = make("objective", ui, false);
        nitro = make("nitrobutton", ui);
        reset = make("resetbutton", ui);
        for (int l = 0; l < levelCount; ++l) levels.push_back(make("Level" + std::to_string(l + 1), nullptr, false));
        hud = ui->addComponent<GameplayScript>();
        hud->GameButtons = {left, right, wheel};
        hud->TimeText = timeText;
        hud->Gctimetext = gcTime;
        hud->Gftimetext = gfTime;
        hud->speed = speed;
        hud->LevelTime = levelTime;
        hud->GameCompleteDialog = completeDialog;
        hud->GameFailDialog = failDialog;
        hud->RewardText = reward;
        hud->gpinfo = gpinfo;
        hud->objective = objective;
        hud->nitrobutton = nitro;
        hud->resetbutton = reset;
        for (Object* l : levels) hud->levels.push_back(l);
    }
    /// Activates the HUD and runs the frame of its onBegin.
    void start() {
        ui->setActive(true);
        frames(1);
    }
    /// Frames until `seconds` of scaled time have passed at the frame delta of the tests.
    static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    Object* ui = nullptr;
    Object* gameButtons = nullptr;
    Object *left = nullptr, *right = nullptr, *wheel = nullptr;
    Text *timeText = nullptr, *speed = nullptr, *gcTime = nullptr, *gfTime = nullptr, *reward = nullptr;
    Object *completeDialog = nullptr, *failDialog = nullptr, *gpinfo = nullptr, *objective = nullptr;
    Object *nitro = nullptr, *reset = nullptr;
    std::vector<Object*> levels;
    GameplayScript* hud = nullptr;
    Object* cars = nullptr;
    std::vector<Object*> buses, coms;
    VehicleCameraController* follow = nullptr;
};

}  // namespace kerb::test
