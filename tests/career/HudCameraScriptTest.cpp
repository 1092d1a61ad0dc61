/*
 * Checks how a level start, its countdown, its timer and its endings behave in HudCameraScript,
 * using the scene that the career rig builds. The fixture tests write the stored keys before
 * buildHud, since the start picks its level, its mode and whether to show the instructions from
 * them. They then step frames, 60 to the second, and look at labels, active objects, stored
 * results and the active scene. Two clocks matter: the level timer stops while the game is paused,
 * but the countdown runs on real time.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "CareerRig.h"
#include "platform/core/Time.h"

namespace kerb::test {
namespace {

class HudCameraScriptTest : public CareerTest {
protected:
    // Real seconds (from now) at which GoText shows each countdown text and the controls appear.
    struct Countdown {
        // -1 means the text or the controls never showed, which fails the comparison with the
        // expected second.
        double two = -1, one = -1, go = -1, controlsShown = -1;
    };
    // Steps frame by frame and keeps only the first time each state is seen, measured from the
    // call and not from the level start. Adding 0.5 rounds to whole frames: 4.5 seconds gives 270.
    // A text that is already showing is recorded on the first frame.
    Countdown watchCountdown(double seconds) {
        Countdown c;
        const double start = Time::realtime();
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            frames(1);
            const double t = Time::realtime() - start;
            if (c.two < 0 && goText->text == "2") c.two = t;
            if (c.one < 0 && goText->text == "1") c.one = t;
            if (c.go < 0 && goText->text == "GO!") c.go = t;
            if (c.controlsShown < 0 && controls->activeSelf()) c.controlsShown = t;
        }
        return c;
    }
    // A change can be seen up to one frame late; the tiny extra absorbs rounding in the summed
    // frame times.
    static constexpr double kFrame = 1.0 / 60.0 + 1e-6;
};

// Fractions are cut off, not rounded: 59.9 stays "59Sec" and 3599.9 stays "59:59". The format
// changes at exactly 60, and minutes are not padded.
TEST(HudTimerLabel, SecondsBelowAMinuteThenMinutesAndPaddedSeconds) {
    const std::pair<float, const char*> cases[] = {
        {0.f, "0Sec"},   {42.7f, "42Sec"}, {59.9f, "59Sec"}, {60.f, "1:00"},
        {65.f, "1:05"}, {125.5f, "2:05"}, {600.f, "10:00"}, {3599.9f, "59:59"},
    };
    for (const auto& [t, label] : cases) EXPECT_EQ(HudCameraScript::timerLabel(t), label) << t;
}

// No info key is written here, which is what makes this a first start.
TEST_F(HudCameraScriptTest, FirstStartShowsInstructionsThenCountsDownOnRealTimeEvenWhilePaused) {
    keys::modeSelect.write(1);
    keys::Level.write(2);
    buildHud();
    EXPECT_EQ(HudCameraScript::instance.get(), hud);
    EXPECT_TRUE(info->activeSelf());
    // The key is already stored while the panel is still open, before the tap on OK.
    EXPECT_EQ(keys::info.read(), 1);
    // Levels count from 1 and routes from 0, so level 2 shows routes[1].
    EXPECT_TRUE(routes[1]->activeSelf());
    EXPECT_FALSE(routes[0]->activeSelf());
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_EQ(hud->levelpref, 2);

    // The panel waits for its tap; the timer already runs and nothing counts down.
    frames(120);
    EXPECT_NEAR(hud->mytime, 2.f, 0.02f);
    EXPECT_EQ(goText->text, "3");

    hud->OnclickInfo();
    EXPECT_FALSE(info->activeSelf());
    hud->pauseFunction();  // paused at once: the countdown runs on real time regardless
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(AudioListener::pause());
    // Taken after the pause, so any later change would mean that the timer ran on through it.
    const float frozen = hud->mytime;
    const Countdown c = watchCountdown(4.5);
    EXPECT_NEAR(c.two, 1.0, kFrame);
    EXPECT_NEAR(c.one, 2.0, kFrame);
    EXPECT_NEAR(c.go, 3.0, kFrame);
    // The controls come one second after "GO!", four seconds after the tap.
    EXPECT_NEAR(c.controlsShown, 4.0, kFrame);
    EXPECT_FALSE(goText->object().activeSelf());
    EXPECT_FALSE(counter->activeSelf());
    EXPECT_TRUE(pauseMenu->activeSelf());
    EXPECT_FLOAT_EQ(hud->mytime, frozen);  // pausing stops the timer

    hud->resumeFunction();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(pauseMenu->activeSelf());
    frames(60);
    EXPECT_NEAR(hud->mytime, frozen + 1.f, 0.02f);  // resumes from the same value
}

// With the info key stored there is no panel to wait for, so the countdown is timed from buildHud
// itself.
TEST_F(HudCameraScriptTest, LaterStartsCountDownFromCreationAndLoadTheLevelTime) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::info.write(1);
    buildHud(10, 3, 5.f);
    EXPECT_FALSE(info->activeSelf());
    // The label is set before the level's time is loaded, from the scene's value of mytime.
    EXPECT_EQ(timer->text, " 0 Sec");
    EXPECT_FLOAT_EQ(hud->mytime, 5.f);
    const Countdown c = watchCountdown(4.2);
    EXPECT_NEAR(c.two, 1.0, kFrame);
    EXPECT_NEAR(c.controlsShown, 4.0, kFrame);
    // The timer runs during the countdown too: 5 seconds loaded plus 4.2 watched gives 9.2, shown
    // as "9Sec".
    EXPECT_NEAR(hud->mytime, 9.2f, 0.02f);
    EXPECT_EQ(timer->text, "9Sec");
    // This value alone would read "2:04". 31 frames add about 0.52 seconds, giving 125.51, so
    // "2:05" shows that the label follows the running timer.
    hud->mytime = 124.99f;
    frames(31);
    EXPECT_EQ(timer->text, "2:05");
}

TEST_F(HudCameraScriptTest, EndingsStoreTheOutcomeAndLoadTheResultSceneInTheSameFrame) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::info.write(1);
    buildHud();
    frames(300);
    hud->mytime = 83.7f;
    // A different value beforehand proves that the ending itself writes the scene name.
    keys::PlayedScene.write("FreeMode");  // the run before was free roam
    hud->LevelComplete();
    EXPECT_EQ(keys::PlayedScene.read(), "GamePlay");
    EXPECT_EQ(keys::Earning.read(), 150);
    // The stored time is whole seconds, cut down from 83.7.
    EXPECT_EQ(keys::Time.read(), 83);
    EXPECT_EQ(keys::GameOver.read(), "LevelComplete");
    EXPECT_FALSE(controls->activeSelf());
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");

    // Drops the result of the win, so what is read below comes from the failed run. The keys for
    // the new start have to be written again.
    Store::instance().clearMemory();
    keys::modeSelect.write(1);
    keys::info.write(1);
    buildHud();
    hud->mytime = 200.f;
    keys::PlayedScene.write("FreeMode");
    hud->LevelFailed();
    EXPECT_EQ(keys::PlayedScene.read(), "GamePlay");
    EXPECT_EQ(keys::Earning.read(), 0);
    // A failed run stores zero time even though the timer stood at 200.
    EXPECT_EQ(keys::Time.read(), 0);
    EXPECT_EQ(keys::GameOver.read(), "Crash");
}

TEST_F(HudCameraScriptTest, RestartAndMenuLeaveTwoSecondsAfterTheTapAtNormalSpeed) {
    // Both exits share the same delay and differ only in the scene they load, so one loop covers
    // them through member pointers.
    const std::pair<void (HudCameraScript::*)(), const char*> cases[] = {
        {&HudCameraScript::restart, "GamePlay"},
        {&HudCameraScript::Menu, "Main Menu"},
    };
    for (const auto& [leave, target] : cases) {
        restartWorld();
        keys::modeSelect.write(1);
        keys::info.write(1);
        buildHud();
        frames(10);
        // Leaving from a pause is the hard case: time scale is 0 here and must be back at 1
        // straight after the tap.
        hud->pauseFunction();
        std::invoke(leave, *hud);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
        EXPECT_TRUE(loading->activeSelf());
        frames(115);  // 1.92 s
        EXPECT_EQ(SceneManager::get().activeScene(), "") << target;
        // 115 and 8 frames make 123, about 2.05 seconds, just past the delay.
        frames(8);
        EXPECT_EQ(SceneManager::get().activeScene(), target);
        // Leaving does not lift the audio pause: the next level start does.
        EXPECT_TRUE(AudioListener::pause());
    }
}

// Mode 2 has no route, so the timer label stays empty and mytime stays at 0 even after five
// seconds.
TEST_F(HudCameraScriptTest, FreeDrivingShowsItsEnvironmentAndRunsNoRouteOrTimer) {
    keys::modeSelect.write(2);
    keys::info.write(1);
    buildHud();
    EXPECT_TRUE(env2->activeSelf());
    EXPECT_TRUE(nitro->activeSelf());
    EXPECT_FALSE(loaderspawnobj->activeSelf());
    EXPECT_FALSE(loading->activeSelf());
    frames(300);
    for (Object* r : routes) EXPECT_FALSE(r->activeSelf());
    EXPECT_EQ(timer->text, "");
    EXPECT_FLOAT_EQ(hud->mytime, 0.f);
    EXPECT_TRUE(controls->activeSelf());
}

// Without a level to build the car would fall through an empty world: it drives in the
// free-driving one instead, with one line said.
TEST_F(HudCameraScriptTest, ALevelOrModeItCannotBuildLogsOnceAndDrivesFreely) {
    struct Case {
        int mode, level, routeCount;
    };
    // Levels 0 and 11 are outside the career; 4 is beyond a scene that holds three routes; mode 0
    // is what a free-roam run leaves stored; 7 is no mode at all.
    const Case cases[] = {{1, 0, 10}, {1, 11, 10}, {1, -3, 10}, {1, 4, 3}, {0, 0, 10}, {0, 2, 10}, {7, 1, 10}};
    for (const auto& [mode, level, routeCount] : cases) {
        // Each case needs a new world, or objects and log lines from the case before would upset
        // the count of exactly one line.
        restartWorld();
        keys::modeSelect.write(mode);
        keys::Level.write(level);
        keys::info.write(1);
        buildHud(routeCount);
        ASSERT_EQ(Log::captured().size(), 1u) << level;
        EXPECT_EQ(Log::captured()[0], fmt::format("GamePlay has no level to build (modeSelect {}, Level {}): free "
                                                  "driving instead",
                                                  mode, level));
        EXPECT_TRUE(env2->activeSelf()) << mode << " " << level;
        EXPECT_TRUE(nitro->activeSelf());
        // True even where the stored level has a route, as with mode 0 and level 2: the mode
        // decides first.
        EXPECT_EQ(hud->currentLevel(), nullptr);
        EXPECT_FALSE(loading->activeSelf());  // nothing may cover the instructions' OK
        frames(250);
        for (Object* r : routes) EXPECT_FALSE(r->activeSelf()) << level;
        EXPECT_FLOAT_EQ(hud->mytime, 0.f);
        EXPECT_FALSE(loading->activeSelf());
        EXPECT_TRUE(controls->activeSelf());
        // There is no current level at this point, so the ending must not depend on one.
        hud->LevelComplete();  // still ends cleanly
        EXPECT_EQ(keys::GameOver.read(), "LevelComplete");
    }
}

TEST_F(HudCameraScriptTest, NitroButtonWithoutNitroOnlyPlaysItsSound) {
    keys::modeSelect.write(2);
    buildHud();
    auto* sound = make("nitroSound")->addComponent<AudioSource>();
    std::string e;
    sound->clip = AudioClip::load("hum", e);
    // A looping clip does not end by itself, so the silence after the release shows that
    // NitroButtonClickedUp stopped it.
    sound->loop = true;
    hud->nitrobuttonsound = sound;
    hud->NitroButtonClickedDown();
    EXPECT_TRUE(sound->isPlaying());
    hud->NitroButtonClickedUp();
    EXPECT_FALSE(sound->isPlaying());
}

}  // namespace
}  // namespace kerb::test
