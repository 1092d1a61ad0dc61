// The bus levels' pause, complete and fail dialogs: the steering choice and its ticks, the clock
// held by the pause, the time scales each way out leaves, and the loading panel's slider.
#include <gtest/gtest.h>

#include "BusRig.h"
#include "busdrive/GameCompleteScript.h"
#include "busdrive/newpause.h"

namespace kerb::test {
namespace {

// Builds the dialogs under the rig's HUD and watches how they leave the scene. The pause, complete
// and fail dialogs share one loading panel and slider, and leave() records that slider until the
// next scene has arrived.
class BusDialogsTest : public BusTest {
protected:
    PauseMenuScript* buildPause() {
        pauseDialog = make("PauseDialog", ui, false);
        buttonsTick = make("buttonsTick", pauseDialog);
        steeringTick = make("steeringTick", pauseDialog);
        buildLoading();
        auto* p = ui->addComponent<PauseMenuScript>();
        p->PauseDialog = pauseDialog;
        p->buttonsTick = buttonsTick;
        p->steeringTick = steeringTick;
        p->LeftButton = left;
        p->RightButton = right;
        p->Steering = wheel;
        p->loading = loading;
        p->slider = slider;
        return p;
    }
    void buildLoading() {
        // Keeps a second call from building another panel. After a world reset the pointer is
        // stale but not null, so a test must clear `loading` before building again.
        if (loading) return;
        loading = make("Loading", ui, false);
        slider = make("Slider", loading)->addComponent<Slider>();
    }
    /// Frames until the scene has changed, recording the slider on each; false after `limit`.
    bool leave(int limit = 20) {
        for (int i = 0; i < limit; ++i) {
            // An object named "Stub" marks the arrival of the new scene. It is looked for before
            // the slider is read, because the slider belongs to the scene being left and must not
            // be touched once that is gone.
            if (World::get().find("Stub")) return true;
            sliderSeen.push_back(slider->value());
            frames(1);
        }
        return World::get().find("Stub") != nullptr;
    }
    Object *pauseDialog = nullptr, *buttonsTick = nullptr, *steeringTick = nullptr, *loading = nullptr;
    Slider* slider = nullptr;
    std::vector<float> sliderSeen;
};

TEST_F(BusDialogsTest, TheSteeringChoiceIsStoredShownAndRememberedByTheNextLevel) {
    keys::info.write(1);
    buildHud();
    PauseMenuScript* pause = buildPause();
    start();
    // Never written: the buttons' tick.
    EXPECT_TRUE(buttonsTick->activeSelf());
    EXPECT_FALSE(steeringTick->activeSelf());
    pause->SteeringOptionClicked();
    EXPECT_EQ(keys::Controls.read(), keys::ControlsKey::steeringWheel);
    EXPECT_TRUE(steeringTick->activeSelf());
    EXPECT_FALSE(buttonsTick->activeSelf());
    EXPECT_TRUE(wheel->activeSelf());
    EXPECT_FALSE(left->activeSelf() || right->activeSelf());

    // The reset removes the objects but not the stored keys, so the tick shown after rebuilding
    // can only come from the saved choice. The pointers into the old level are cleared by hand.
    World::get().reset();  // a later level
    levels.clear();
    loading = nullptr;
    buildHud();
    buildPause();
    start();
    EXPECT_TRUE(steeringTick->activeSelf());
    EXPECT_FALSE(buttonsTick->activeSelf());

    // Fetched again because the earlier pointer belonged to the world that was reset.
    pause = world().findComponent<PauseMenuScript>();
    pause->ButtonsOptionClicked();
    EXPECT_EQ(keys::Controls.read(), keys::ControlsKey::buttons);
    EXPECT_FALSE(wheel->activeSelf());
    EXPECT_TRUE(left->activeSelf() && right->activeSelf());
}

TEST_F(BusDialogsTest, PauseHoldsTheClockButNotTimeWhileTheHudsOwnPauseFreezesTime) {
    keys::info.write(1);
    buildHud();
    PauseMenuScript* pause = buildPause();
    auto* simple = ui->addComponent<newpause>();
    simple->pausedialoug = make("SimplePause", ui, false);
    start();
    Time::setTimeScale(1.f);
    GameplayScript::isGameStarted = true;
    frames(2);
    pause->PauseButtonClicked();
    EXPECT_TRUE(PauseMenuScript::isGamePaused);
    EXPECT_TRUE(pauseDialog->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.f);
    const float held = hud->currentTime;
    // Time scale is still 1 over these frames, so only the pause flag can be holding the clock.
    frames(30);
    EXPECT_FLOAT_EQ(hud->currentTime, held);
    pause->ResumeButtonClicked();
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_FALSE(pauseDialog->activeSelf());
    frames(2);
    EXPECT_LT(hud->currentTime, held);

    hud->pausebuttonclicked();
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(AudioListener::pause());
    // The HUD's pause left the scale at 0; without putting it back to 1, the next check would pass
    // even if pausebtn() did nothing.
    Time::setTimeScale(1.f);
    simple->pausebtn();
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(simple->pausedialoug.get()->activeSelf());
    simple->resumebtn();
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(simple->pausedialoug.get()->activeSelf());
}

TEST_F(BusDialogsTest, HomeFromPauseArrivesAtTimeScaleZeroWithTheSliderFollowingTheLoad) {
    keys::info.write(1);
    buildHud();
    PauseMenuScript* pause = buildPause();
    start();
    // Starting from 1 shows that the 0 found on arrival was set on the way out. The load itself
    // has to finish with scaled time standing still.
    Time::setTimeScale(1.f);
    pause->PauseButtonClicked();
    pause->HomeButtonClicked();
    EXPECT_FALSE(PauseMenuScript::isGamePaused);
    EXPECT_TRUE(loading->activeSelf());
    ASSERT_TRUE(leave());
    EXPECT_EQ(SceneManager::get().activeScene(), "MainMenu");
    EXPECT_EQ(Time::timeScale(), 0.f);
    // Equal neighbours are allowed, as the load may not advance on each frame; the slider must
    // just never go back.
    for (size_t k = 1; k < sliderSeen.size(); ++k) EXPECT_GE(sliderSeen[k], sliderSeen[k - 1]);
}

TEST_F(BusDialogsTest, NextGoesToTheFollowingLevelAndPastTheLastOneHome) {
    struct Case {
        int level;
        int written;
        const char* scene;
    };
    // Level 4 leads on to 5 in the same scene, while 10 and 12 go to the menu. The stored level
    // still rises by one in each case, to 11 and 13 past the end.
    for (const Case c : {Case{4, 5, "GamePlay"}, Case{10, 11, "MainMenu"}, Case{12, 13, "MainMenu"}}) {
        World::get().reset();
        SceneManager::get().reset();
        // The framework runs SetUp once per test, so each further case calls it by hand after the
        // resets to get a fresh rig.
        SetUp();
        levels.clear();
        loading = nullptr;
        keys::CurrentLevel.write(c.level);
        keys::info.write(1);
        buildHud();
        buildLoading();
        auto* complete = ui->addComponent<GameCompleteScript>();
        complete->loading = loading;
        complete->slider = slider;
        start();
        complete->NextButtonClicked();
        EXPECT_EQ(Time::timeScale(), 1.f);
        EXPECT_EQ(keys::CurrentLevel.read(), c.written);
        ASSERT_TRUE(leave()) << c.level;
        EXPECT_EQ(SceneManager::get().activeScene(), c.scene) << c.level;
        ASSERT_FALSE(sliderSeen.empty());
        // leave() reads the slider before it runs its first frame, so the first value is the one
        // shown as loading begins.
        EXPECT_FLOAT_EQ(sliderSeen.front(), 0.f);
    }
}

TEST_F(BusDialogsTest, FailRestartReloadsTheRunningSceneAtNormalSpeed) {
    // Both names lead to the same stub file, so the active scene's name is what tells a restart
    // from a return to the menu.
    SceneManager::get().setCatalogue({{"GamePlay", "../career/stub.json"}, {"MainMenu", "../career/stub.json"}});
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    keys::info.write(1);
    buildHud();
    buildLoading();
    auto* fail = ui->addComponent<GameFailScript>();
    fail->loading = loading;
    fail->slider = slider;
    start();
    // The running scene already holds a "Stub", which would make leave() return at once. Renamed,
    // it leaves the name free for the reloaded copy.
    World::get().find("Stub")->setName("OldStub");
    fail->RestartButtonClicked();
    EXPECT_EQ(Time::timeScale(), 1.f);
    ASSERT_TRUE(leave());
    EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay");
}

}  // namespace
}  // namespace kerb::test
