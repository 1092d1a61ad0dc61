#pragma once
// Builds UI scenes from JSON text for the UI tests, and feeds pointers the way the window does.
#include <memory>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/SceneLoader.h"
#include "platform/input/Input.h"
#include "../core/CoreFixture.h"

namespace kerb::test {

class UiTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Application::setScreenSize(800, 480);
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        Application::setScreenSize(1280, 720);
        CoreTest::TearDown();
    }
    // Loads a scene whose objects are `objectsJson` (the inside of "objects": [...]).
    static bool load(const std::string& objectsJson, std::string* error = nullptr) {
        auto b = SceneBuild::fromText("{\"objects\": [" + objectsJson + "]}", "scenes/ui_test.json");
        b->allowWorldRefs();  // later loads bind to objects already in the scene
        if (!b->run()) {
            if (error) *error = b->error();
            return false;
        }
        b->commit();
        return true;
    }
    // Screen points (origin bottom-left) to the window pixels Input takes.
    static vec2 win(vec2 screen) { return {screen.x, static_cast<float>(Application::screenHeight()) - screen.y}; }
    static void tap(vec2 screen) {
        Input::pointerDown(0, win(screen));
        Input::pointerUp(0, win(screen));
        frames(1);
    }
};

}  // namespace kerb::test
