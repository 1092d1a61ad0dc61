/*
 * Recorder's hooks append entries such as "label:create" to one shared list, and tests compare
 * that list with the order they expect. CoreTest resets the engine and the scene manager before
 * and after each test and empties the list at the start, so a test sees only its own entries.
 * ShippedScenesTest runs that set-up first, then moves the data directory from the fixtures to the
 * source root before it loads the catalogue.
 */
#pragma once
// Shared set-up for engine tests: a clean world, clocks and scene manager for each test, and a
// recorder component that writes which hooks fired, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"
#include "TestEngine.h"

namespace kerb::test {

// A static inside an inline function is one object for the whole program, so all test files share
// this list.
inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

class Recorder : public Component {
public:
    std::string label;
    void onCreate() override { rec("create"); }
    void onEnable() override { rec("enable"); }
    void onDisable() override { rec("disable"); }
    void onBegin() override { rec("begin"); }
    void onFrame() override { rec("frame"); }
    void onLateFrame() override { rec("late"); }
    void onPhysicsStep() override { rec("step"); }
    void onDestroy() override { rec("destroy"); }
    void Ping() { rec("Ping"); }
    // An empty label falls back to the object's name: an unlabelled Recorder on "A" writes
    // "A:create".
    void rec(const char* what) { trace().push_back((label.empty() ? object().name() : label) + ":" + what); }
    static void describe(TypeBuilder<Recorder>& t) { t.field("label", &Recorder::label).method("Ping", &Recorder::Ping); }
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::instance().add<Recorder>("Recorder");
        test::engine().reset();
        SceneManager::get().reset();
        // Cleared after both resets, so entries written by hooks during them are dropped too.
        trace().clear();
        Log::setEcho(false);
        Log::clear();
        Paths::setDataDir(std::string(KERB_SOURCE_DIR) + "/tests/fixtures");
    }
    void TearDown() override {
        test::engine().reset();
        SceneManager::get().reset();
        Paths::setDataDir(KERB_SOURCE_DIR);
        Log::setEcho(true);
    }
    // Time advances by dt for each step, not by the real clock, so results do not depend on the
    // machine's speed.
    static void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) test::engine().frame(dt);
    }
    // The trace entries that contain `needle`, in order.
    static std::vector<std::string> only(const std::string& needle) {
        std::vector<std::string> out;
        for (const auto& t : trace())
            if (t.find(needle) != std::string::npos) out.push_back(t);
        return out;
    }
};

/// Tests that load the game's own scenes from scenes/catalogue.json, with an empty store.
class ShippedScenesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Paths::setDataDir(KERB_SOURCE_DIR);
        Store::instance().clearMemory();
        ASSERT_TRUE(SceneManager::get().loadCatalogue());
    }
    void TearDown() override {
        Store::instance().clearMemory();
        CoreTest::TearDown();
    }
};

}  // namespace kerb::test
