/*
 * Runs scene files through SceneBuild and SceneManager and checks the objects they make, how one
 * scene gives way to the next, and what remains after a load that fails. SetUp registers Linker
 * and loads the fixture catalogue, so tests can ask for scenes by name. loadNow has changed the
 * scene when it returns, while loadScene and loadSceneAsync make requests that are carried out as
 * frames run, so those tests step frames before they look. Texts given to SceneBuild directly fail
 * in run(), and error() then holds the message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CoreFixture.h"
#include "platform/core/Application.h"
#include "platform/core/SceneLoader.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Has fields of many kinds (references, numbers, text, a flag, vectors and lists), so that one
// component can show how the loader fills each and which message a bad value gives. The names
// given in describe() are the keys used in the scene files and in the messages.
class Linker : public Component {
public:
    ObjectRef target, keeper, self;
    Ref<Recorder> rec;
    int count = 0;
    float speed = 0.f;
    std::string title;
    bool flag = false;
    vec4 colour{0.f};
    std::vector<vec3> points;
    std::vector<ObjectRef> others;
    static void describe(TypeBuilder<Linker>& t) {
        t.field("target", &Linker::target)
            .field("keeper", &Linker::keeper)
            .field("self", &Linker::self)
            .field("rec", &Linker::rec)
            .field("count", &Linker::count)
            .field("speed", &Linker::speed)
            .field("title", &Linker::title)
            .field("flag", &Linker::flag)
            .field("colour", &Linker::colour)
            .field("points", &Linker::points)
            .field("others", &Linker::others);
    }
};

class SceneTest : public CoreTest {
protected:
    void SetUp() override {
        // Has to come first: it points the data directory at the fixtures, and the catalogue below
        // is loaded from there.
        CoreTest::SetUp();
        TypeRegistry::instance().add<Linker>("Linker");
        ASSERT_TRUE(SceneManager::get().loadCatalogue());
    }
    static SceneManager& sm() { return SceneManager::get(); }
    // Counts entries equal to the whole text, where only() accepts any entry that contains it.
    // Each comparison that is true adds 1.
    static int count(const std::string& entry) {
        int n = 0;
        for (const auto& t : trace()) n += t == entry;
        return n;
    }
};

TEST_F(SceneTest, LoadsObjectsFieldsReferencesAndPrefabsWithOverrides) {
    // Loaded first because the second scene refers to an object that survives from this one;
    // without it the keeper reference would have nothing to point to.
    ASSERT_TRUE(sm().loadNow("First").ok());
    ASSERT_TRUE(sm().loadNow("Second Scene").ok());
    EXPECT_EQ(sm().activeScene(), "Second Scene");
    EXPECT_EQ(sm().activeIndex(), 1);
    Object* m = world().find("Manager");
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->position().y, 2.f, 1e-6);
    EXPECT_NEAR(m->eulerAngles().y, 90.f, 1e-3);
    auto* l = m->getComponent<Linker>();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->target.get(), world().find("Canvas/Label"));
    // A component reference is written as the path of an object and ends up at the component of
    // the field's type on that object.
    EXPECT_EQ(l->rec.get(), world().find("Canvas/Label")->getComponent<Recorder>());
    EXPECT_EQ(l->keeper.get()->name(), "Keeper");  // a survivor of the previous scene
    EXPECT_EQ(l->self.get(), m);
    EXPECT_EQ(l->count, 3);
    EXPECT_FLOAT_EQ(l->speed, 2.5f);
    EXPECT_EQ(l->title, "Go");
    EXPECT_TRUE(l->flag);
    EXPECT_EQ(l->colour, vec4(1, 0, 0, 1));
    ASSERT_EQ(l->points.size(), 2u);
    EXPECT_EQ(l->others.size(), 2u);

    // Prefab instances: their own relative references point inside each instance.
    Object* a = world().find("Canvas/Gate A");
    Object* b = world().find("Canvas/Gate B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag(), "CheckPoint");
    EXPECT_NEAR(a->position().z, 5.f, 1e-6);
    // Both instances come with the same reference texts, yet each must resolve within its own copy
    // and not in the other.
    EXPECT_EQ(a->getComponent<Linker>()->self.get(), a);
    EXPECT_EQ(b->getComponent<Linker>()->target.get(), b->findChild("Arrow"));
    EXPECT_FALSE(a->findChild("Arrow")->activeSelf());
    EXPECT_EQ(a->findChild("Arrow")->getComponent<Recorder>()->label, "arrowA");
    // The label differs between the two instances, so a value set for one must not leak into the
    // other.
    EXPECT_EQ(b->findChild("Arrow")->getComponent<Recorder>()->label, "arrow");
}

TEST_F(SceneTest, ImmediateChangeEndsTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
    ASSERT_TRUE(sm().loadNow("First").ok());
    EXPECT_EQ(count("panel:create"), 0);  // inactive: created on first activation only
    frames(1);
    // Drops the entries of the first load and frame, so the counts below cover the scene change
    // alone.
    trace().clear();
    sm().loadScene("Second Scene");
    // loadScene only asks for the change; the old scene stays active until the frame has ended.
    EXPECT_EQ(sm().activeScene(), "First");
    frames(1);
    EXPECT_EQ(sm().activeScene(), "Second Scene");
    EXPECT_EQ(count("first:frame"), 1);  // the old scene ran its last frame
    EXPECT_EQ(count("first:destroy"), 1);
    EXPECT_EQ(count("keeper:destroy"), 0);
    EXPECT_EQ(count("second:create"), 1);
    EXPECT_EQ(count("second:begin"), 0);  // begins in the next frame
    frames(1);
    EXPECT_EQ(count("second:begin"), 1);
    // Restart by the current build index reloads the same scene; the survivor stays single.
    sm().loadScene(sm().activeIndex());
    frames(1);
    // The trace was not cleared in between, so this is one creation for the change and one for the
    // restart.
    EXPECT_EQ(count("second:create"), 2);
    int keepers = 0;
    // Counts by name among the root objects, because find() would return one Keeper even if a
    // second had been made.
    for (Object* r : world().roots()) keepers += r->name() == "Keeper";
    EXPECT_EQ(keepers, 1);
}

TEST_F(SceneTest, AsynchronousLoadProgressesOverFramesWhileTheSceneRuns) {
    ASSERT_TRUE(sm().loadNow("First").ok());
    frames(1);
    trace().clear();
    auto op = sm().loadSceneAsync("Second Scene");
    std::vector<float> seen;
    int framesUntilDone = 0;
    // The limit of 100 frames turns a load that never finishes into a failed check instead of an
    // endless loop.
    while (!op->isDone() && framesUntilDone < 100) {
        // Read before each frame, so the final value is not in the list and is checked separately
        // after the loop.
        seen.push_back(op->progress());
        frames(1);
        ++framesUntilDone;
    }
    ASSERT_TRUE(op->isDone());
    // A load that finished within a single frame would not show that it is spread over frames.
    EXPECT_GE(framesUntilDone, 2);
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GE(count("first:frame"), 2);  // the old scene kept running meanwhile
    EXPECT_EQ(sm().activeScene(), "Second Scene");
}

TEST_F(SceneTest, TheSameSceneRequestedTwiceInOneFrameLoadsOnce) {
    ASSERT_TRUE(sm().loadNow("First").ok());
    auto first = sm().loadSceneAsync("Second Scene");
    auto second = sm().loadSceneAsync("Second Scene");
    // Both calls hand back the same operation, not two that happen to be equal in progress.
    EXPECT_EQ(first, second);  // the progress bar follows the one load
    frames(5);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(count("second:create"), 1);

    // An immediate and an asynchronous request for one scene in one frame: one load.
    sm().loadScene("First");
    auto op = sm().loadSceneAsync("First");
    frames(1);
    EXPECT_TRUE(op->isDone());
    // One creation from loadNow at the start and one from the two requests together.
    EXPECT_EQ(count("first:create"), 2);
}

TEST_F(SceneTest, LoadWithProgressDrivesItsSliderToTheEnd) {
    struct Loader : Component {
        std::vector<float> values;
    };
    ASSERT_TRUE(sm().loadNow("First").ok());
    auto* l = world().createObject("L")->addComponent<Loader>();
    // The Loader lives in the scene that is being replaced, so the callback also copies the values
    // into a variable of the test. The checks after the change read that copy and leave the
    // component alone.
    std::vector<float>* values = &l->values;
    std::vector<float> copy;
    l->startRoutine(loadWithProgress("Second Scene", [values, &copy](float p) {
        values->push_back(p);
        copy = *values;
    }));
    frames(10);
    EXPECT_EQ(sm().activeScene(), "Second Scene");
    ASSERT_GE(copy.size(), 2u);
    for (size_t i = 1; i < copy.size(); ++i) EXPECT_GE(copy[i], copy[i - 1]);
    EXPECT_GT(copy.back(), 0.f);
}

// Every text in mustMention has to occur somewhere in the error; the wording around them is free.
struct BadScene {
    const char* name;
    const char* text;
    std::vector<std::string> mustMention;
};

TEST_F(SceneTest, EveryBadSceneFileFailsWithOneMessageAndLeavesNothingBehind) {
    // Each text has one mistake, and the expected parts show how far the message must narrow it
    // down: "A/B" is the path of the nested object, "Linker.count" the component and field. 1e999
    // is beyond the largest double, about 1.8e308, so it is refused as malformed and does not
    // become infinity. The last entries show that a deferred object is still checked while the
    // scene loads, not first when it is activated.
    const std::vector<BadScene> cases = {
        {"malformed", R"({"objects": [ {"name": "A" ])", {"bad.json", "malformed JSON"}},
        {"not an object", R"([1, 2])", {"bad.json", "must be a JSON object"}},
        {"number overflow", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})", {"bad.json", "malformed JSON"}},
        {"unknown component", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
         {"bad.json", "A/B", "unknown component 'Nope'"}},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "speeed": 1}]}]})",
         {"A", "Linker.speeed", "unknown field"}},
        {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "count": "three"}]}]})",
         {"A", "Linker.count", "expected a number"}},
        {"fraction for an int", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "count": 1.5}]}]})",
         {"Linker.count", "whole number"}},
        {"missing reference", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "Nowhere/X"}]}]})",
         {"A", "Linker.target", "no object at 'Nowhere/X'"}},
        {"reference without the component", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "rec": "A"}]}]})",
         {"Linker.rec", "has no Recorder"}},
        {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"A", "unknown key 'colour'"}},
        {"missing prefab", R"({"objects": [{"prefab": "nothing"}]})", {"prefab 'nothing'"}},
        {"prefab cycle", R"({"objects": [{"prefab": "loop"}]})", {"nested too deep"}},
        {"bad override", R"({"objects": [{"prefab": "gate", "overrides": {"Nope": {"active": false}}}]})", {"no child 'Nope'"}},
        {"vector size", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"position", "3 numbers"}},
        {"deferred without a name", R"({"objects": [{"prefab": "gate", "deferred": true}]})", {"deferred", "\"name\""}},
        {"deferred not a flag", R"({"objects": [{"name": "A", "deferred": 1}]})", {"deferred: expected true or false"}},
        {"deferred missing prefab", R"({"objects": [{"name": "A", "prefab": "nothing", "deferred": true}]})",
         {"A", "prefab 'nothing' is missing"}},
        {"deferred unknown key", R"({"objects": [{"name": "A", "deferred": true, "colour": 1}]})", {"A", "unknown key 'colour'"}},
    };
    ASSERT_TRUE(sm().loadNow("First").ok());
    // Counted with a good scene loaded, so the loop also shows that a failed build leaves that
    // scene's objects in place.
    const size_t before = world().objectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace().clear();
        // The path is only a label for messages here; the text comes from the first argument.
        auto b = SceneBuild::fromText(c.text, "scenes/bad.json");
        EXPECT_FALSE(b->run());
        for (const auto& m : c.mustMention) EXPECT_NE(b->error().find(m), std::string::npos) << b->error();
        // Dropped before counting, so that objects the failed build may still hold are gone.
        // commit() is not called, as run() did not succeed.
        b.reset();
        EXPECT_EQ(world().objectCount(), before);
        EXPECT_TRUE(only(":create").empty());  // nothing half-loaded ran a hook
    }
    // Through the scene manager: the current scene stays and the message is logged once.
    Log::clear();
    sm().loadScene("Broken");
    frames(1);
    EXPECT_EQ(sm().activeScene(), "First");
    ASSERT_EQ(Log::captured().size(), 1u);
    // The message reads from the outside in: file, object, component and field, then the reason.
    EXPECT_EQ(Log::captured()[0], "scenes/broken_ref.json: Manager: Linker.target: no object at 'Canvas/Missing'");
}

TEST_F(SceneTest, AChangeThatCannotBeMadeIsReportedUntilItsWayBackLoadsTheHomeScene) {
    // The lambdas capture nothing, so they convert to plain function pointers; that works because
    // sm() is static and needs no fixture object.
    struct Case {
        const char* name;
        void (*ask)();
        const char* scene;
    };
    const Case cases[] = {
        {"broken file, asynchronous", [] { sm().loadSceneAsync("Broken"); }, "Broken"},
        {"broken file, immediate", [] { sm().loadScene("Broken"); }, "Broken"},
        {"not in the catalogue, asynchronous", [] { sm().loadSceneAsync("Nowhere"); }, "Nowhere"},
        {"not in the catalogue, immediate", [] { sm().loadScene("Nowhere"); }, "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sm().loadNow("First").ok());  // the second scene's keeper comes from here
        ASSERT_TRUE(sm().loadNow("Second Scene").ok());
        frames(1);
        // Clears what the two good loads may have logged, so that the single line expected below
        // belongs to the failed request.
        Log::clear();
        c.ask();
        // Three frames cover both kinds of request, as an asynchronous one may need more than one
        // frame to fail.
        frames(3);
        EXPECT_EQ(sm().activeScene(), "Second Scene");
        ASSERT_TRUE(sm().loadFailure());
        EXPECT_EQ(sm().loadFailure()->scene, c.scene);
        ASSERT_EQ(Log::captured().size(), 1u);
        EXPECT_EQ(sm().loadFailure()->why, Log::captured()[0]);
        // The home scene can still be loaded here, so the way out leads back to it and not out of
        // the program.
        EXPECT_FALSE(sm().failureQuits());
        // Asks for the home scene; the failure is gone and the scene has changed after the next
        // frame.
        sm().leaveFailure();
        frames(1);
        EXPECT_FALSE(sm().loadFailure());
        EXPECT_EQ(sm().activeScene(), "First") << "no family: the catalogue's first scene is home";
    }

    // Home is the family's entry marked so, else its first.
    sm().setCatalogue({{"A", "first.json", "x"}, {"B", "second.json", "x", true}, {"C", "first.json", "y"}});
    // In family x, B is chosen although A stands before it, because B carries the mark. Family y
    // has no marked entry, so its first, C, is home.
    sm().setFamily("x");
    EXPECT_EQ(sm().homeScene(), "B");
    sm().setFamily("y");
    EXPECT_EQ(sm().homeScene(), "C");

    // When home itself cannot be loaded there is nowhere to go back to: the way out quits.
    sm().setCatalogue({{"First", "broken_ref.json"}, {"Other", "first.json"}});
    sm().setFamily("");
    sm().loadScene("First");
    frames(1);
    ASSERT_TRUE(sm().loadFailure());
    EXPECT_TRUE(sm().failureQuits());
    sm().leaveFailure();
    EXPECT_TRUE(Application::quitRequested());
    // The request is not tied to this fixture object; left set, it could reach tests that run
    // later in the same process.
    Application::clearQuit();
}

// Files built to exhaust the stack, memory or reach outside the prefab folder.
TEST_F(SceneTest, HostileSceneFilesFailWithTheirLimit) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's folders.
    // What an earlier run with the same id left behind is removed first.
    const fs::path data = fs::temp_directory_path() / ("kerb-hostile-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data / "scenes" / "prefabs" / "bomb");
    const auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
    // Nine prefabs, each holding four of the next: 4^9 objects once expanded.
    for (int n = 1; n <= 9; ++n) {
        std::string kids;
        // The last prefab, b9, gets no children, which ends the chain and lets b9 alone serve as
        // the good case at the end.
        for (int k = 0; k < 4 && n < 9; ++k) kids += std::string(k ? "," : "") + "{\"prefab\": \"bomb/b" + std::to_string(n + 1) + "\"}";
        write(data / "scenes" / "prefabs" / "bomb" / ("b" + std::to_string(n) + ".json"), "{\"name\": \"B\", \"children\": [" + kids + "]}");
    }
    // This file really exists two levels above the prefab folder, exactly where "../../outside"
    // leads. An "is missing" answer therefore means that the name was refused, not that there was
    // no file.
    write(data / "outside.json", R"({"name": "Outside"})");
    // 17u << 20 is 17 times 1048576, or 17825792 spaces. The JSON around them is valid, so size is
    // the only reason to refuse the file.
    write(data / "scenes" / "huge.json", R"({"objects": [)" + std::string(17u << 20, ' ') + "]}");
    Paths::setDataDir(data);

    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Openers and closers balance around one innermost object, so the text is well-formed and only
    // its depth of 30000 can make it fail.
    const std::string nested = repeat(R"({"name": "A", "children": [)", 30000) + R"({"name": "A"})" + repeat("]}", 30000);
    // Built the same way: 30000 nested arrays around a single number.
    const std::string deepValue = std::string(30000, '[') + "1" + std::string(30000, ']');
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"children nested 30000 deep", R"({"objects": [)" + nested + "]}", "children nested deeper than 256 levels"},
        {"a field value nested 30000 deep",
         R"({"objects": [{"name": "A", "components": [{"type": "Linker", "points": )" + deepValue + "}]}]}",
         "Linker.points: value nested deeper than 64 levels"},
        {"prefab bomb", R"({"objects": [{"prefab": "bomb/b1"}]})", "more than 100000 objects with the prefabs expanded"},
        {"absolute prefab name", R"({"objects": [{"prefab": ")" + (data / "outside").string() + "\"}]}", "is missing"},
        {"prefab name leaving the folder", R"({"objects": [{"prefab": "../../outside"}]})", "is missing"},
        {"prefab name with a dot part", R"({"objects": [{"prefab": "bomb/./b9"}]})", "is missing"},
    };
    const size_t before = world().objectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = SceneBuild::fromText(c.text, "scenes/hostile.json");
        EXPECT_FALSE(b->run());
        EXPECT_NE(b->error().find(c.message), std::string::npos) << b->error();
        b.reset();
        EXPECT_EQ(world().objectCount(), before);
    }
    // Built from a path instead of a text, because the size limit applies to reading the file. The
    // message names the file relative to the data directory.
    SceneBuild huge(data / "scenes" / "huge.json");
    EXPECT_FALSE(huge.run());
    EXPECT_EQ(huge.error(), "scenes/huge.json: larger than 16 MB, not read");
    // A name inside the folder still loads.
    EXPECT_TRUE(SceneBuild::fromText(R"({"objects": [{"prefab": "bomb/b9"}]})", "ok.json")->run());

    // The data directory goes back to the fixtures before the folder it pointed to is deleted.
    Paths::setDataDir(std::string(KERB_SOURCE_DIR) + "/tests/fixtures");
    fs::remove_all(data);
}

TEST_F(SceneTest, ARunRepeatsExactly) {
    // Starts from the same state each time and returns the trace by value, so the first result is
    // a copy that the second run's clear() cannot touch.
    auto run = [&] {
        test::engine().reset();
        sm().reset();
        trace().clear();
        EXPECT_TRUE(sm().loadNow("First").ok());
        frames(3);
        sm().loadScene("Second Scene");
        frames(3);
        return trace();
    };
    const auto a = run();
    const auto b = run();
    // Two empty traces would be equal as well, so this makes sure that something was recorded.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

// Only the outer type loses its namespace; the argument of Ref keeps its full name.
TEST(TypeNames, MessagesNameTypesAsWrittenInCode) {
    EXPECT_EQ(readableTypeName(typeid(Recorder)), "Recorder");
    EXPECT_EQ(readableTypeName(typeid(Ref<Recorder>)), "Ref<kerb::test::Recorder>");
}

}  // namespace
}  // namespace kerb::test
