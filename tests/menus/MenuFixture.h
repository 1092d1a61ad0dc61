#pragma once
// Menu tests run the game's own scene files: a clean world, an empty store, the real catalogue
// (with a stand-in file for the driving and result scenes, so a level request has somewhere to
// go), and helpers that press buttons the way a click does.
#include <gtest/gtest.h>

#include <string>

#include "../platform/core/CoreFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "TestEngine.h"

namespace kerb::test {

class MenuTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Paths::setDataDir(KERB_SOURCE_DIR);
        ASSERT_TRUE(Settings::get().load(Paths::configDir() / "settings.json"));
        ASSERT_TRUE(SceneManager::get().loadCatalogue());
        // The menus only need the driving scenes to exist: a small stand-in keeps these tests
        // about the menus.
        auto scenes = SceneManager::get().catalogue();
        for (const char* name : {"GamePlay", "Game Over"}) {
            const int i = SceneManager::get().indexOf(name);
            if (i < 0) scenes.push_back({name, "demo.json"});
            else scenes[static_cast<size_t>(i)].file = "demo.json";
        }
        SceneManager::get().setCatalogue(scenes);
        Store::instance().clearMemory();
        Time::setTimeScale(1.f);
        Application::clearOpenedLinks();
        Application::clearQuit();
        AudioListener::setPause(false);
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        Application::clearQuit();
        Store::instance().clearMemory();
        Settings::get().loadText("{}");
        CoreTest::TearDown();
    }

    /// Loads a scene file of the game now and runs its first frame.
    static void open(const std::string& scene) {
        ASSERT_TRUE(SceneManager::get().loadNow(scene).ok());
        frames(1);
    }
    static Object* at(const std::string& path) {
        Object* o = world().findByPath(path);
        EXPECT_TRUE(o) << "no object " << path;
        return o;
    }
    static bool active(const std::string& path) {
        Object* o = world().findByPath(path);
        return o && o->activeInHierarchy();
    }
    /// Presses the button at `path` (it must be on screen) and runs one frame.
    static void press(const std::string& path) {
        Object* o = at(path);
        ASSERT_TRUE(o);
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
        auto* b = o->getComponent<Button>();
        ASSERT_TRUE(b) << path << " is not a button";
        b->Click();
        frames(1);
    }
    static std::string label(const std::string& path) {
        Object* o = at(path);
        auto* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "<no label>";
    }
    /// Runs frames until `seconds` of game time have passed.
    static void runFor(double seconds) {
        const double end = Time::time() + seconds;
        while (Time::time() < end - 1e-9) test::engine().frame(1.f / 60.f);
    }
    static int pref(const char* key, int def = 0) { return Store::instance().getInt(key, def); }
    static bool logged(const std::string& line) {
        for (const auto& l : Log::captured())
            if (l == line) return true;
        return false;
    }
};

}  // namespace kerb::test
