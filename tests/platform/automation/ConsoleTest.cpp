/*
 * Runs short scripts through the automation console and compares what it prints, its return code
 * and the state it leaves behind. The fixture loads a small probe scene, and its script() helper
 * feeds text to a new Console and hands back the output split into lines. Scripts reach the probe
 * components through names registered in describe(), so a test can change a field by script and
 * then read it straight from the live object. World, store, log, clock and quit flag outlive a
 * single script, so the order of script() calls within a test matters. The last test starts the
 * built program in a child process and checks its exit status.
 */
#include "TestEngine.h"
#include "platform/automation/Console.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "../core/CoreFixture.h"
#include "platform/core/Application.h"
#include "platform/store/Store.h"

namespace kerb::test {
namespace {

// Stand-ins for a label and a game manager, with one field or method of every kind the
// registry knows.
class ProbeLabel : public Component {
public:
    std::string text;
    float fill = 0.f;
    float value = 0.f;
    static void describe(TypeBuilder<ProbeLabel>& t) {
        t.field("text", &ProbeLabel::text).field("fill", &ProbeLabel::fill).field("value", &ProbeLabel::value);
    }
};

class ProbeGauge : public Component {
public:
    int count = 0;
    float speed = 0.f;
    std::string title;
    bool flag = false;
    vec3 offset{0.f};
    ObjectRef panel;
    Ref<ProbeLabel> label;
    // Scripts write this list as JSON text such as "[30, 28, 31]", and an element that is not a
    // whole number is refused.
    std::vector<int> laps;

    // Leaves its mark in title, so a script can tell that a method without an argument really ran.
    void Reset() { title = "reset"; }
    // Adds instead of assigning, so a call that ran twice or not at all would show: 12 set by
    // script plus one call with 5 must give 17.
    void AddInt(int n) { count += n; }
    void SetSpeed(float s) { speed = s; }
    void Toggle(bool on) { flag = on; }
    // The text goes to the shared log, not to the console's own output. That is why expect-log can
    // find it while the script's printed text stays free of it.
    void Say(std::string s) { Log::line(s); }
    // Only requests the change. The old scene stays active until a frame has run, so a script has
    // to advance the loop before it expects the new one.
    void LoadNext() { SceneManager::get().loadScene("console_next"); }
    // Sets a process-wide flag that stays set until clearQuit(), which is why the fixture clears
    // it before and after each test.
    void Quit() { Application::quit(); }
    static void describe(TypeBuilder<ProbeGauge>& t) {
        // The strings are the names scripts use, and their order is visible: the error for an
        // unknown field or method lists the names in the order registered here. Adding, renaming
        // or moving an entry means updating the expected messages in the error table below.
        t.field("count", &ProbeGauge::count)
            .field("speed", &ProbeGauge::speed)
            .field("title", &ProbeGauge::title)
            .field("flag", &ProbeGauge::flag)
            .field("offset", &ProbeGauge::offset)
            .field("panel", &ProbeGauge::panel)
            .field("label", &ProbeGauge::label)
            .field("laps", &ProbeGauge::laps)
            .method("Reset", &ProbeGauge::Reset)
            .method("AddInt", &ProbeGauge::AddInt)
            .method("SetSpeed", &ProbeGauge::SetSpeed)
            .method("Toggle", &ProbeGauge::Toggle)
            .method("Say", &ProbeGauge::Say)
            .method("LoadNext", &ProbeGauge::LoadNext)
            .method("Quit", &ProbeGauge::Quit);
    }
};

// What one script produced: the value returned by Console::run, which these tests expect to be 0
// with no failed line and 1 otherwise, and the printed lines without their newlines.
struct ScriptRun {
    int rc = 0;
    std::vector<std::string> lines;
    // Puts a newline back after each line, so expected texts must end in one too. With no output
    // at all the result is an empty string.
    std::string text() const {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

// Gives each test the console_probe scene, freshly loaded. Expected values across the tests lean
// on its content: the gauge on Manager starts with count 3, speed 2.5 and title "Stage One",
// Canvas/Twin carries a second gauge, and Hidden and Canvas/Pause are inactive.
class ConsoleTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Both types are registered before the scene that uses them is loaded further down. Keep
        // that order when adding a probe type.
        TypeRegistry::instance().add<ProbeLabel>("ProbeLabel");
        TypeRegistry::instance().add<ProbeGauge>("ProbeGauge");
        Paths::setDataDir(KERB_SOURCE_DIR);
        Store::instance().close();
        Application::clearQuit();
        // A catalogue of the console's own tiny scenes, so the game's scene list does not matter.
        SceneManager::get().setCatalogue({{"console_probe", "../tests/scenes/console_probe.json"},
                                          {"console_next", "../tests/scenes/console_next.json"}});
        // Takes effect at once, unlike loadScene(), so objects can be looked up on the next line.
        // A failed assertion here is fatal, and GoogleTest then skips the test body.
        ASSERT_TRUE(SceneManager::get().loadNow("console_probe").ok());
    }
    void TearDown() override {
        Application::clearQuit();
        Store::instance().close();
        // One test leaves the time scale at 0.25 and another leaves the quit flag set, so both are
        // put back here for whichever test comes next.
        Time::setTimeScale(1.f);
        CoreTest::TearDown();
    }
    // Builds a new Console for each call, so line numbers, pass counts and the expect-log position
    // start over. Changes to the scene, prefs, log and time scale carry on into the next call.
    static ScriptRun script(const std::string& text) {
        Console c(test::consoleHost());
        std::ostringstream out;
        c.setOutput(out);
        std::istringstream in(text);
        ScriptRun r;
        // The second argument is the script's name, which turns up in the message printed when the
        // game quits early: "... were not run (test)".
        r.rc = c.run(in, "test");
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) r.lines.push_back(l);
        return r;
    }
    // Uses the result of find() without a check, so call it only while the loaded scene has a
    // Manager object.
    static ProbeGauge* manager() { return world().find("Manager")->getComponent<ProbeGauge>(); }
};

// Pins the word rules. Quotes keep spaces and join on to touching text, so "b c"d becomes the one
// word b cd, and an empty pair still yields an empty word. A # starts a comment only at the start
// of a word outside quotes, so a#b stays whole. Inside quotes a backslash escapes a quote or
// another backslash and is otherwise kept, which lets C:\dir\x.json through. A trailing carriage
// return is dropped.
TEST(ConsoleSplit, QuotesEscapesAndComments) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"frames 10", {"frames", "10"}},
        {"  scene   \"Game Over\"  ", {"scene", "Game Over"}},
        {"expect X.title = \"\"", {"expect", "X.title", "=", ""}},
        {R"(expect-log "say \"hi\" now")", {"expect-log", "say \"hi\" now"}},
        {R"(a "b c"d)", {"a", "b cd"}},
        {"# a whole comment", {}},
        {"", {}},
        {"frames 5 # five of them", {"frames", "5"}},
        {"key a#b", {"key", "a#b"}},
        {"scene \"Level #3\"", {"scene", "Level #3"}},
        {"frames\t2\r", {"frames", "2"}},
        {R"(dump "C:\dir\x.json")", {"dump", R"(C:\dir\x.json)"}},
        {R"(x "\\")", {"x", "\\"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(Console::split(c.line, words, error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
    std::vector<std::string> words;
    std::string error;
    // An open quote makes split return false with a bare reason. The script runner adds the line
    // number and the text of the line.
    EXPECT_FALSE(Console::split("scene \"Game Over", words, error));
    EXPECT_EQ(error, "unterminated quote");
}

TEST_F(ConsoleTest, SelectorsFindActiveObjectsAndTargets) {
    struct Case {
        std::string selector;
        std::string path;   // the object found, or empty
        std::string error;  // a part of the message otherwise
    };
    // An inactive object gets a different message from a missing one, and it is named by its full
    // path even when the selector was only its last name: Pause is reported as 'Canvas/Pause'.
    const Case objects[] = {
        {"Label", "Canvas/Label", ""},
        {"Canvas/Label", "Canvas/Label", ""},
        {"tag:GameController", "Manager", ""},
        {"type:ProbeLabel", "Canvas/Label", ""},
        {"Pause", "", "object 'Canvas/Pause' is inactive"},
        {"Canvas/Pause", "", "is inactive"},
        {"tag:Secret", "", "no active object with tag 'Secret' (Hidden is inactive)"},
        {"Nobody", "", "no object 'Nobody'"},
        {"type:Nope", "", "unknown component type 'Nope'"},
    };
    for (const auto& c : objects) {
        std::string error;
        Object* o = Console::findObject(c.selector, error);
        // A null result compares as an empty path, so one check covers both the cases that must
        // find an object and those that must not.
        EXPECT_EQ(o ? o->path() : "", c.path) << c.selector;
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.selector << ": " << error;
        }
    }
    // A word without a slash is taken as a component type. With slashes, the last part is the type
    // and everything before it selects the object. Only that object is searched: Canvas/ProbeGauge
    // fails although the child Canvas/Twin has a gauge.
    const Case targets[] = {
        {"ProbeGauge", "Manager", ""},  // the first active one; Hidden is skipped
        {"Canvas/Twin/ProbeGauge", "Canvas/Twin", ""},
        {"Twin/ProbeGauge", "Canvas/Twin", ""},
        {"tag:GameController/ProbeGauge", "Manager", ""},
        {"type:ProbeLabel/ProbeLabel", "Canvas/Label", ""},
        {"Canvas/ProbeGauge", "", "Canvas has no ProbeGauge"},
        {"Hidden/ProbeGauge", "", "is inactive"},
        {"tag:Secret", "", "names an object"},
        {"Nope", "", "unknown component type 'Nope'"},
        {"Canvas/Label/", "", "no component type"},
    };
    for (const auto& c : targets) {
        std::string error;
        Component* t = Console::findTarget(c.selector, error);
        EXPECT_EQ(t ? t->object().path() : "", c.path) << c.selector;
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.selector << ": " << error;
        }
    }

    // Survivors of a scene change are found by type like anything else.
    ASSERT_TRUE(SceneManager::get().loadNow("console_next").ok());
    std::string error;
    Component* kept = Console::findTarget("ProbeLabel", error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->object().path(), "Survivor");
    // The gauges went away with the old scene, so the same selector that found Manager earlier now
    // has to fail.
    EXPECT_FALSE(Console::findTarget("ProbeGauge", error));
    EXPECT_EQ(error, "no active ProbeGauge in the scene");
}

TEST_F(ConsoleTest, GetPrintsFieldsReferencesAndProperties) {
    const auto r = script(R"(
get ProbeGauge.count
get ProbeGauge.speed
get ProbeGauge.title
get ProbeGauge.flag
get ProbeGauge.offset
get ProbeGauge.panel
get ProbeGauge.panel.active
get ProbeGauge.label
get ProbeGauge.label.text
get ProbeGauge.label.fill
get ProbeGauge.label.value
get ProbeGauge.label.enabled
get Canvas/Label/ProbeLabel.text
get Canvas/Label/ProbeLabel.enabled
get Canvas/Twin/ProbeGauge.active
get Canvas/Twin/ProbeGauge.panel
get Canvas/Twin/ProbeGauge.text
)");
    // Shows the printed form of each kind of value: strings in quotes, vectors as lists,
    // references as object paths and an empty reference as null. The .active and .enabled
    // properties are not registered in describe(), yet they can be read, even through a reference
    // to an inactive object.
    EXPECT_EQ(r.text(), R"(ProbeGauge.count = 3
ProbeGauge.speed = 2.5
ProbeGauge.title = "Stage One"
ProbeGauge.flag = true
ProbeGauge.offset = [1, 2, 3]
ProbeGauge.panel = Canvas/Pause
ProbeGauge.panel.active = false
ProbeGauge.label = Canvas/Label
ProbeGauge.label.text = "Ready"
ProbeGauge.label.fill = 0.25
ProbeGauge.label.value = 7
ProbeGauge.label.enabled = true
Canvas/Label/ProbeLabel.text = "Ready"
Canvas/Label/ProbeLabel.enabled = true
Canvas/Twin/ProbeGauge.active = true
Canvas/Twin/ProbeGauge.panel = null
FAIL line 18: get Canvas/Twin/ProbeGauge.text: no component of Canvas/Twin has a field 'text'
16 passed, 1 failed
)");
}

TEST_F(ConsoleTest, SetAndCallWriteThroughTheRegistry) {
    // Lists and vectors are accepted in several spellings, with or without brackets and commas,
    // both when set and when compared. A ~ check passes within its tolerance: speed 1.25 is 0.05
    // away from 1.2, inside the allowed 0.1.
    const auto r = script(R"(
set ProbeGauge.count 12
set ProbeGauge.speed -0.5
set ProbeGauge.title "007"
set ProbeGauge.flag false
set ProbeGauge.offset "4 5 6"
set ProbeGauge.panel Canvas/Label
set Canvas/Twin/ProbeGauge.label Canvas/Label
set ProbeGauge.laps "[30, 28, 31]"
expect ProbeGauge.laps = "[30, 28, 31]"
expect ProbeGauge.laps ~ "30 28 31" 0
expect ProbeGauge.count = 12
expect ProbeGauge.title = "007"
expect Canvas/Twin/ProbeGauge.label.text = Ready
call ProbeGauge.AddInt 5
call ProbeGauge.SetSpeed 1.25
call ProbeGauge.Toggle true
call ProbeGauge.Say "hello there"
call Canvas/Twin/ProbeGauge.Reset
expect ProbeGauge.count = 17
expect ProbeGauge.speed ~ 1.2 0.1
expect ProbeGauge.flag = true
expect ProbeGauge.panel.active = true
expect ProbeGauge.offset = "4, 5, 6"
expect Canvas/Twin/ProbeGauge.title = reset
expect-log "hello there"
)");
    // Successful set, call and expect lines print nothing, so the total is the whole output.
    EXPECT_EQ(r.text(), "25 passed, 0 failed\n");
    EXPECT_EQ(r.rc, 0);
    // Reads the live component directly, so a mistake shared by the console's set and expect
    // commands would still show up.
    ProbeGauge* g = manager();
    EXPECT_EQ(g->count, 17);
    EXPECT_FLOAT_EQ(g->speed, 1.25f);
    EXPECT_EQ(g->title, "007");  // a string field keeps the text as written
    EXPECT_TRUE(g->flag);
    EXPECT_EQ(g->offset, vec3(4.f, 5.f, 6.f));
    EXPECT_EQ(g->panel.get(), world().find("Canvas/Label"));
}

TEST_F(ConsoleTest, ScriptErrorsFailTheirLineWithAClearMessage) {
    // Each line runs as a script of its own and its message is matched as a substring, so a case
    // may give just the part that matters. List positions count from 0: in "[1, 2.5]" the bad
    // value is item 1. The value 1e308 is a valid number but lies above the 3600 second limit, so
    // it must be refused instead of starting a near endless run.
    struct Case {
        std::string line;
        std::string message;
    } cases[] = {
        {"get ProbeGauge.nope", "get ProbeGauge.nope: ProbeGauge has no field 'nope' (fields: count, speed, title, flag, offset, panel, label, laps)"},
        {"get ProbeGauge.count.active", "ProbeGauge.count is not a reference, so it has no .active"},
        {"get ProbeGauge.panel.enabled", "ProbeGauge.panel refers to an object, not a component"},
        {"get ProbeGauge.panel.colour", "unknown property '.colour'"},
        {"get Canvas/Twin/ProbeGauge.panel.active", "ProbeGauge.panel is empty"},
        {"get ProbeGauge", "expected TARGET.MEMBER, got 'ProbeGauge'"},
        {"get Nope.x", "unknown component type 'Nope'"},
        {"get", "get: usage: get TARGET.FIELD[.PROPERTY]"},
        {"set ProbeGauge.count many", "ProbeGauge.count: expected a number"},
        {"set ProbeGauge.count 2.5", "ProbeGauge.count: expected a whole number"},
        {"set ProbeGauge.flag maybe", "flag is a bool: expected true or false, got 'maybe'"},
        {"set ProbeGauge.offset \"1 2\"", "ProbeGauge.offset: expected a list of 3 numbers"},
        {"set ProbeGauge.panel Nowhere", "no object at 'Nowhere'"},
        {"set ProbeGauge.laps \"[1, 2\"", "laps is a list: expected a JSON value"},
        {"set ProbeGauge.laps \"[1, 2.5]\"", "ProbeGauge.laps: item 1: expected a whole number"},
        {"set ProbeGauge.panel.active false", "set writes a field"},
        {"call ProbeGauge.Nope", "ProbeGauge has no method 'Nope' (methods: Reset, AddInt,"},
        {"call ProbeGauge.AddInt", "ProbeGauge.AddInt needs an int argument"},
        {"call ProbeGauge.AddInt 1.5", "ProbeGauge.AddInt takes int, got '1.5'"},
        {"call ProbeGauge.Toggle yes", "ProbeGauge.Toggle takes bool, got 'yes'"},
        {"call ProbeGauge.Reset 3", "ProbeGauge.Reset takes no argument"},
        {"expect ProbeGauge.count = three", "the value is a number; 'three' is not"},
        {"expect ProbeGauge.title ~ 3 1", "~ compares numbers"},
        {"expect ProbeGauge.count ~ 3 -1", "expected a tolerance, 0 or more, got '-1'"},
        {"expect ProbeGauge.count 3", "usage: expect TARGET.FIELD[.PROPERTY] = VALUE | ~ VALUE TOLERANCE"},
        {"expect-active Nobody false", "no object 'Nobody'"},
        {"expect-active Manager off", "expected true or false, got 'off'"},
        {"frames -1", "expected a whole number of frames, 0 or more, got '-1'"},
        {"run soon", "expected seconds, 0 to 3600, got 'soon'"},
        {"run 1e308", "expected seconds, 0 to 3600, got '1e308'"},
        {"until-scene Nowhere 1e308", "expected a time-out in seconds, 0 to 3600, got '1e308'"},
        {"scene Nowhere", "scene not in the catalogue: Nowhere"},
        {"scene tests/scenes/none.json", "no scene file "},
        {"frobnicate 3", "frobnicate 3: unknown command 'frobnicate'"},
        {"scene \"Game Over", "scene \"Game Over: unterminated quote"},
    };
    for (const auto& c : cases) {
        const auto r = script(c.line);
        // One FAIL line plus the total. More lines would mean that one mistake was reported twice
        // or that something else was printed.
        ASSERT_EQ(r.lines.size(), 2u) << c.line << "\n" << r.text();
        EXPECT_TRUE(r.lines[0].starts_with("FAIL line 1: ")) << r.lines[0];
        EXPECT_NE(r.lines[0].find(c.message), std::string::npos) << r.lines[0];
        EXPECT_EQ(r.lines[1], "0 passed, 1 failed");
        EXPECT_EQ(r.rc, 1);
    }
    EXPECT_EQ(SceneManager::get().activeScene(), "console_probe");  // failed loads leave the scene alone
}

TEST_F(ConsoleTest, FailuresNameTheirLineAndTheRunGoesOn) {
    const auto passing = script(R"(# header comment

expect ProbeGauge.count = 3   # trailing comment
expect-scene console_probe
frames 2
quit
bogus line after quit
)");
    EXPECT_EQ(passing.text(), "4 passed, 0 failed\n");
    EXPECT_EQ(passing.rc, 0);

    const auto failing = script(R"(# header
expect ProbeGauge.count = 3

expect ProbeGauge.count = 4
expect-scene "Game Over"
frames 2
expect ProbeGauge.speed ~ 3 0.1
expect ProbeGauge.title = "Stage Two"
expect ProbeGauge.panel = Canvas/Label
expect-active Canvas/Pause true
expect-timescale 0.5
bogus
)");
    EXPECT_EQ(failing.text(), R"(FAIL line 4: expect ProbeGauge.count = 4: expected 4, found 3
FAIL line 5: expect-scene "Game Over": expected "Game Over", found "console_probe"
FAIL line 7: expect ProbeGauge.speed ~ 3 0.1: expected 3 within 0.1, found 2.5
FAIL line 8: expect ProbeGauge.title = "Stage Two": expected "Stage Two", found "Stage One"
FAIL line 9: expect ProbeGauge.panel = Canvas/Label: expected Canvas/Label, found Canvas/Pause
FAIL line 10: expect-active Canvas/Pause true: expected true, found false
FAIL line 11: expect-timescale 0.5: expected 0.5, found 1
FAIL line 12: bogus: unknown command 'bogus'
2 passed, 8 failed
)");
    EXPECT_EQ(failing.rc, 1);
}

TEST_F(ConsoleTest, ExpectLogSeesOnlyLinesSinceThePreviousOne) {
    // Written before the console exists, yet the script's first expect-log must find it.
    Log::line("before the script");
    const auto r = script(R"(expect-log "before the script"
call ProbeGauge.Say first
expect-log first
expect-log first
call ProbeGauge.Say second
call ProbeGauge.Say third
expect-log third
expect-log second
expect-log "first second"
)");
    EXPECT_EQ(r.text(), R"(FAIL line 4: expect-log first: expected a log line "first" since the previous expect-log, found 0 new lines
FAIL line 8: expect-log second: expected a log line "second" since the previous expect-log, found 0 new lines
FAIL line 9: expect-log "first second": expected a log line "first second" since the previous expect-log, found 0 new lines
6 passed, 3 failed
)");
    // A miss lists the newest lines, to show what was written instead. (A new console's first
    // expect-log reads the whole capture, so start from an empty one.)
    Log::clear();
    const auto miss = script("call ProbeGauge.Say one\ncall ProbeGauge.Say two\nexpect-log three\n");
    ASSERT_EQ(miss.lines.size(), 2u);
    EXPECT_NE(miss.lines[0].find("found 2 new lines: \"one\", \"two\""), std::string::npos) << miss.lines[0];
}

TEST_F(ConsoleTest, PrefsAreTypedAndExpectPrefNeedsAStoredValue) {
    // Reading a missing pref passes and prints the given default, or 0 for an int without one. The
    // expect-pref command has no such fallback: expecting int 0 for a missing key fails, and so
    // does asking for a stored int as a float. The value 99999999999 does not fit a 32-bit int and
    // is refused like a fraction.
    const auto r = script(R"(
pref-set coins int 250
pref-set volume float 0.1
pref-set "player name" string "Ada Lovelace"
pref coins int
pref volume float
pref "player name" string
pref missing int
pref missing float 1.5
pref missing string "none yet"
expect-pref coins int 250
expect-pref volume float 0.1
expect-pref "player name" string "Ada Lovelace"
expect-pref coins int 251
expect-pref volume float 0.11
expect-pref missing int 0
expect-pref coins float 250
pref-set coins int 1.5
pref-set coins long 3
pref-set coins int 99999999999
)");
    EXPECT_EQ(r.text(), R"(coins = 250
volume = 0.1
player name = "Ada Lovelace"
missing = 0
missing = 1.5
missing = "none yet"
FAIL line 14: expect-pref coins int 251: expected 251, found 250
FAIL line 15: expect-pref volume float 0.11: expected 0.11, found 0.1
FAIL line 16: expect-pref missing int 0: expected 0, found no stored value
FAIL line 17: expect-pref coins float 250: expected 250, found a value of another type
FAIL line 18: pref-set coins int 1.5: expected a whole number, got '1.5'
FAIL line 19: pref-set coins long 3: expected int, float or string, got 'long'
FAIL line 20: pref-set coins int 99999999999: expected a whole number, got '99999999999'
12 passed, 7 failed
)");
    // Still 250, so the three rejected pref-set lines wrote nothing.
    EXPECT_EQ(Store::instance().getInt("coins", 0), 250);
    EXPECT_EQ(Store::instance().getString("player name", ""), "Ada Lovelace");
}

TEST_F(ConsoleTest, FramesRunAndUntilSceneAdvanceTheLoop) {
    // The frame counter runs on across scripts, so the checks compare differences from a saved
    // start value.
    const long long start = Time::frameCount();
    auto r = script("frames 5\nrun 0.5\nrun 0\n");
    EXPECT_EQ(r.text(), "3 passed, 0 failed\n");
    // Half a second takes 30 frames, which means the loop advances by 1/60 s per frame under test.
    // run 0 passes without running a frame.
    EXPECT_EQ(Time::frameCount() - start, 5 + 30);

    const long long before = Time::frameCount();
    r = script("until-scene console_next 0.25\n");
    EXPECT_EQ(r.lines.at(0),
              R"(FAIL line 1: until-scene console_next 0.25: expected scene "console_next" within 0.25 s, found "console_probe")");
    // The wait gives up after 0.25 s, or 15 frames at 60 per second, and does not keep running.
    EXPECT_EQ(Time::frameCount() - before, 15);

    const long long change = Time::frameCount();
    // The last until-scene has a time-out of 0 and still passes, because the scene is already the
    // right one and no frame is needed.
    r = script("call ProbeGauge.LoadNext\nuntil-scene console_next\nexpect-scene console_next\nuntil-scene console_next 0\n");
    EXPECT_EQ(r.text(), "4 passed, 0 failed\n");
    EXPECT_EQ(Time::frameCount() - change, 1);  // the change completes at the end of the frame

    Time::setTimeScale(0.25f);
    r = script("expect-timescale 0.25\nexpect-timescale 1\n");
    EXPECT_EQ(r.lines.at(0), "FAIL line 2: expect-timescale 1: expected 1, found 0.25");
}

TEST_F(ConsoleTest, TheGameQuittingStopsTheScriptAndCountsWhatDidNotRun) {
    const long long start = Time::frameCount();
    // The quit is acted on once a frame has run, so frames 10 stops after its first frame but
    // still counts as passed. The early stop adds one failure of its own, and the comment line is
    // left out of the 2 commands not run.
    const auto r = script("call ProbeGauge.Quit\nframes 10\n# comment\nexpect ProbeGauge.count = 3\nexpect-scene console_probe\n");
    EXPECT_EQ(r.text(), "FAIL line 2: the game quit; 2 later command lines were not run (test)\n2 passed, 1 failed\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(Time::frameCount() - start, 1);

    // Without this the flag left by the first script would still be set when the next one starts.
    Application::clearQuit();
    const auto last = script("frames 1\ncall ProbeGauge.Quit\nframes 3\n");
    EXPECT_EQ(last.text(), "3 passed, 0 failed\n");  // nothing was left to run
}

TEST_F(ConsoleTest, DumpIsOneJsonObjectWithSceneTimeScalePrefsAndObjects) {
    // Shared by both forms of dump, printed and written to a file, so the two must carry the same
    // content.
    auto check = [](const nlohmann::json& j) {
        EXPECT_EQ(j.at("scene"), "console_probe");
        EXPECT_EQ(j.at("timeScale"), 1.0);
        EXPECT_EQ(j.at("prefs").at("coins"), 250);
        // Compares with the double 0.1. A float simply widened to double would read about
        // 0.10000000149 and miss, so the dump has to give the short decimal value.
        EXPECT_EQ(j.at("prefs").at("volume"), 0.1);
        EXPECT_EQ(j.at("prefs").at("name"), "Ada");
        // Both start as false, so an object missing from the dump fails the test just like one
        // with wrong values.
        bool pause = false, manager = false;
        for (const auto& o : j.at("objects")) {
            if (o.at("path") == "Canvas/Pause") pause = o.at("active") == false && o.at("tag") == "Untagged";
            if (o.at("path") == "Manager") manager = o.at("active") == true && o.at("tag") == "GameController";
        }
        EXPECT_TRUE(pause);
        EXPECT_TRUE(manager);
    };
    const auto file = std::filesystem::path(::testing::TempDir()) / "console_dump.json";
    const auto r = script("pref-set coins int 250\npref-set volume float 0.1\npref-set name string Ada\ndump\ndump \"" +
                          file.string() + "\"\ndump /nonexistent-folder/x.json\n");
    // The three lines are the printed JSON, the failed write and the total. This also proves that
    // the JSON takes a single line and that a dump to a file prints nothing.
    ASSERT_EQ(r.lines.size(), 3u) << r.text();
    check(nlohmann::json::parse(r.lines[0]));
    std::ifstream in(file);
    check(nlohmann::json::parse(in));
    EXPECT_EQ(r.lines[1], "FAIL line 6: dump /nonexistent-folder/x.json: cannot write /nonexistent-folder/x.json");
    std::filesystem::remove(file);
}

TEST_F(ConsoleTest, ModuleCommandsShareTheTable) {
    // The commands other modules provide are in the table once registerModules() has run.
    // Bare names: a module that is there rejects them without touching any state.
    for (const char* line : {"click", "pointer", "key", "input", "teleport", "ads", "autopilot", "screenshot"}) {
        const auto r = script(line);
        EXPECT_EQ(r.text().find("unknown command"), std::string::npos) << r.text();
    }
    // A fresh name each round, so the test holds under --gtest_repeat (the table is per process).
    static int round = 0;
    const std::string name = "probe-later-" + std::to_string(++round);
    // Run before the command is added, to show that the name is unknown and that the later result
    // comes from the registration.
    EXPECT_EQ(script(name + "\n").lines.at(0), "FAIL line 1: " + name + ": unknown command '" + name + "'");

    // A handler gets the words after the command name, so name a "b c" arrives as 2 arguments. Its
    // return value decides pass or fail, and msg is printed as it is on success or after the FAIL
    // prefix on failure.
    Console::commands().add(name, [](Console&, const std::vector<std::string>& args, std::string& msg) {
        // The comma operator sets the message and then yields false as the return value.
        if (args.empty()) return msg = "needs words", false;
        msg = "got " + std::to_string(args.size()) + ": " + args.back();
        return true;
    });
    auto r = script(name + " a \"b c\"\n" + name + "\n");
    EXPECT_EQ(r.text(), "got 2: b c\nFAIL line 2: " + name + ": needs words\n1 passed, 1 failed\n");

    // Built-ins stay as they are, and a second registration does not replace the first.
    Console::commands().add("frames", [](Console&, const std::vector<std::string>&, std::string& msg) {
        return msg = "replaced", false;
    });
    // A refused registration is only logged, so the newest log line is checked here and the
    // unchanged behaviour by the script at the end.
    EXPECT_EQ(Log::captured().back(), "console command is built in, not replaced: frames");
    Console::commands().add(name, [](Console&, const std::vector<std::string>&, std::string& msg) {
        return msg = "replaced", false;
    });
    EXPECT_EQ(Log::captured().back(), "console command registered twice: " + name);
    EXPECT_EQ(script("frames 1\n" + name + " z\n").text(), "got 1: z\n2 passed, 0 failed\n");
}

// The program itself: a failing script makes the process exit non-zero with the FAIL lines.
TEST(ConsoleProgram, AFailingScriptFailsTheProcess) {
    // One folder per process: two test runs on one machine must not delete each other's script.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("console_program_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the script is completely on disk before the child
        // process opens it.
        std::ofstream s(dir / "fails.kbs");
        s << "# a script with one miss\nscene tests/scenes/console_basics.json\nexpect MeshFilter.segments = 5\n"
             "expect-scene console_basics\n";
    }
    // The scene path in the script is relative, so the shell first changes to the source folder.
    // Error output is merged into the pipe to show up in failure messages, and the save folder
    // lies inside the temporary one so that the removal at the end takes it along.
    const std::string cmd = std::string("cd ") + KERB_SOURCE_DIR + " && " + KERB_BIN_DIR + "/kerbline --headless --script " +
                            (dir / "fails.kbs").string() + " --save-dir " + (dir / "save").string() + " --fresh-save 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The pipe is read to its end before this call, so the child cannot block on a full pipe.
    // pclose returns a wait status, not the exit code, and the macros below have to unpack it.
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("FAIL line 3: expect MeshFilter.segments = 5: expected 5, found 4\n"), std::string::npos) << out;
    // Only the end is compared, because the program may print other lines before the total.
    EXPECT_TRUE(out.ends_with("2 passed, 1 failed\n")) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kerb::test
