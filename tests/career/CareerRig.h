#pragma once
// A hand-built career level scene for the controller, checkpoint and zone tests: the HUD with
// its panels, `levels` routes of `checkpoints` checkpoints each (route containers inactive, only
// the first checkpoint of each route active), and a car carrying the vehicle-side components.
// Scene changes go to a stub scene, so a test can see which scene an ending asked for.
#include <string>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "career/HudCameraScript.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/store/Store.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "TestEngine.h"

namespace kerb::test {

class CareerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Store::instance().clearMemory();
        AudioListener::setPause(false);
        useStubScenes();
    }
    static void useStubScenes() {
        const std::string stub = "../career/stub.json";
        SceneManager::get().setCatalogue({{"GamePlay", stub}, {"Game Over", stub}, {"Main Menu", stub}, {"FreeMode", stub}});
    }
    /// A fresh world and scene manager for the next case of a table (the store is kept).
    void restartWorld() {
        test::engine().reset();
        SceneManager::get().reset();
        useStubScenes();
        Log::clear();
        routes.clear();
        levels.clear();
    }
    void TearDown() override {
        AudioListener::setPause(false);
        Store::instance().clearMemory();
        CoreTest::TearDown();
    }

    static Object* make(const std::string& name, Object* parent = nullptr, bool active = true,
                        const std::string& tag = "Untagged") {
        Object* o = world().createObject(name, parent);
        o->setTag(tag);
        o->setActive(active);
        return o;
    }
    static Collider* zone(const std::string& name, const std::string& tag, Object* parent = nullptr, bool active = true) {
        Object* o = make(name, parent, active, tag);
        auto* c = o->addComponent<BoxCollider>();
        c->isTrigger = true;
        return c;
    }

    /// Builds the HUD (and runs its onCreate) for `levelCount` routes of `checkpoints` each.
    void buildHud(int levelCount = 10, int checkpoints = 3, float levelTime = 0.f) {
        ui = make("HUD");
        loading = make("Loading", ui);
        controls = make("controls", ui);
        counter = make("counter", ui);
        goText = make("GoText", counter)->addComponent<Text>();
        goText->text = "3";
        timer = make("timeRemaning", ui)->addComponent<Text>();
        info = make("info", ui, false);
        pauseMenu = make("pauseMenu", ui, false);
        env2 = make("env2", nullptr, false);
        nitro = make("nitrobutton", ui, false);
        finishBanner = make("FinishBanner", ui, false);
        loaderspawnobj = make("loaderspawnobj");
        for (int l = 0; l < levelCount; ++l) {
            Object* route = make("Route " + std::to_string(l + 1), nullptr, false);
            routes.push_back(route);
            LevelInfo li;
            li.levelno = std::to_string(l + 1);
            li.levelTime = levelTime;
            for (int c = 0; c < checkpoints; ++c) {
                Collider* cp = zone("CP" + std::to_string(c + 1), "CheckPoint", route, c == 0);
                li.checkPoints.push_back(&cp->object());
            }
            li.EndPoint = &zone("End", "Finish", route, checkpoints == 0)->object();
            levels.push_back(li);
        }
        hudObject = make("Controller", nullptr, false);
        hudObject->addComponent<AudioSource>()->playOnAwake = false;
        hud = hudObject->addComponent<HudCameraScript>();
        hud->Loading = loading;
        hud->controls = controls;
        hud->counter = counter;
        hud->GoText = goText;
        hud->timeRemaning = timer;
        hud->info = info;
        hud->pauseMenu = pauseMenu;
        hud->env2 = env2;
        hud->nitrobutton = nitro;
        hud->finishBanner = finishBanner;
        hud->loaderspawnobj = loaderspawnobj;
        hud->levels = levels;
        std::string e;
        hud->click = AudioClip::load("click", e);
        hud->count_s = AudioClip::load("tick", e);
        hudObject->setActive(true);  // onCreate
    }

    /// Enters the trigger `c` on behalf of the car component `T`.
    template <class T>
    static void enter(T* who, Collider* c) {
        who->onZoneEnter(*c);
    }
    static Collider* colliderOf(const ObjectRef& r) { return r.get()->getComponent<Collider>(); }

    Object* ui = nullptr;
    Object* loading = nullptr;
    Object* controls = nullptr;
    Object* counter = nullptr;
    Object* info = nullptr;
    Object* pauseMenu = nullptr;
    Object* env2 = nullptr;
    Object* nitro = nullptr;
    Object* finishBanner = nullptr;
    Object* loaderspawnobj = nullptr;
    Object* hudObject = nullptr;
    Text* goText = nullptr;
    Text* timer = nullptr;
    HudCameraScript* hud = nullptr;
    std::vector<Object*> routes;
    std::vector<LevelInfo> levels;
};

}  // namespace kerb::test
