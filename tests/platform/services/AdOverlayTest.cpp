/*
 * Checks what the ad and prompt overlay shows on an 800x480 screen and which taps it swallows. A
 * test asks AdMediation, RatePrompt or Application to show something, runs a frame so that the
 * overlay catches up, then reads labels by object path or taps at screen points. Behind the
 * overlay lies one button as large as the screen, and its click counter tells whether a tap got
 * through. The guards a closed ad leaves behind run on frame time, so the number and length of
 * frames between steps matter. The last test checks letterbox arithmetic and needs no world.
 */
#include "platform/services/AdOverlay.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ServicesFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

class AdOverlayTest : public ServicesTest {
protected:
    // The base set-up goes first because it prepares the world the canvas is created in and the
    // settings the ad layer starts with. The screen size is pinned since the tests tap at absolute
    // points.
    void SetUp() override {
        ServicesTest::SetUp();
        Application::setScreenSize(800, 480);
        Input::reset();
        AdMediation::instance().initialize();
        // A scene button filling the whole screen, on an ordinary canvas.
        Object* canvas = World::get().createObject("Canvas");
        canvas->addComponent<Canvas>();
        Object* b = World::get().createObject("Play", canvas);
        auto* r = b->addComponent<RectTransform>();
        // Anchors from 0 to 1 with no extra size stretch the rectangle over its parent, so a tap
        // anywhere lands on Play unless something above takes it.
        r->anchorMin = vec2(0.f);
        r->anchorMax = vec2(1.f);
        r->sizeDelta = vec2(0.f);
        b->addComponent<Image>();
        b->addComponent<Button>()->onClick.addListener([this] { ++sceneClicks; });
    }
    // Input and screen size are static state that outlives the test, so both are put back for
    // whichever test runs next.
    void TearDown() override {
        Input::reset();
        Application::setScreenSize(1280, 720);
        ServicesTest::TearDown();
    }
    static AdOverlay& overlay() { return AdOverlay::get(); }
    // Gives null both when the overlay has not been built yet and when the path does not exist
    // under its root.
    static Object* part(const char* path) {
        Object* root = overlay().root();
        return root ? root->findChild(path) : nullptr;
    }
    // The "<missing>" marker lets a comparison fail with a readable message instead of
    // dereferencing a null object or label.
    static std::string text(const char* path) {
        Object* o = part(path);
        Text* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "<missing>";
    }
    // Takes a point with y counted up from the bottom and flips it for Input: (734, 450) on a 480
    // high screen goes in as (734, 30). Press and release are both queued before the one frame
    // that handles them.
    static void tapAt(vec2 screen) {
        const vec2 w(screen.x, static_cast<float>(Application::screenHeight()) - screen.y);
        Input::pointerDown(0, w);
        Input::pointerUp(0, w);
        frames(1);
    }
    // Taps the centre of an overlay part. If the part is missing, the ASSERT leaves just this
    // helper with a recorded failure, and the calling test carries on.
    static void tap(const char* path) {
        Object* o = part(path);
        ASSERT_NE(o, nullptr) << path;
        const UiFrame f = ui::frameOf(*o);
        tapAt(f.toScreenPoint(f.min + f.size * 0.5f));
    }
    int sceneClicks = 0;
};

TEST_F(AdOverlayTest, PanelFollowsTheInterstitialAndSwallowsClicksWhileUp) {
    frames(1);
    EXPECT_EQ(overlay().root(), nullptr) << "nothing is built before anything is shown";

    std::string closedBy;
    // The callback writes to a local by reference, so closedBy has to stay alive until the ad has
    // ended.
    AdMediation::instance().interstitialAt(1)->showInterstitial([&](std::string who) { closedBy = who; });
    frames(1);
    ASSERT_TRUE(overlay().fullScreenShown());
    EXPECT_EQ(text("FullScreen/Title"), "EngineAds  -  Interstitial");
    // The 3 seconds come from services.ads.interstitialSeconds, which the fixture sets.
    EXPECT_EQ(text("FullScreen/Countdown"), "Closes in 3 s");
    EXPECT_EQ(text("FullScreen/CloseButton/Label"), "Close");

    tapAt({400.f, 240.f});
    EXPECT_EQ(sceneClicks, 0) << "the scene under the ad took the click";

    // The layer's timer closes it by itself. A tap as it goes (meant for Close) presses nothing
    // under it; a moment later the scene has the pointer again.
    while (AdMediation::instance().isShowing()) frames(1, 1.f / 50.f);
    // The loop stops right after the frame in which the layer ended the ad. No further frame runs
    // before these checks, so the panel must vanish and the guard must appear within that same
    // frame.
    EXPECT_FALSE(overlay().fullScreenShown());
    EXPECT_EQ(closedBy, "EngineAds");
    EXPECT_TRUE(overlay().tapGuardShown());
    tapAt({400.f, 240.f});
    EXPECT_EQ(sceneClicks, 0) << "a tap meant for Close went through to the scene";
    // 30 frames of 1/50 s are 0.6 s, by which time the screen-wide guard must have run out.
    frames(30, 1.f / 50.f);
    EXPECT_FALSE(overlay().tapGuardShown());
    tapAt({400.f, 240.f});
    EXPECT_EQ(sceneClicks, 1);

    // Closed between frames (the console's "ads skip"): the very next click reaches the scene.
    AdMediation::instance().showInterstitial();
    frames(1);
    ASSERT_TRUE(overlay().fullScreenShown());
    // No frame runs between this close and the tap, so the overlay learns of both in the frame
    // inside tapAt and must let the click pass instead of raising a guard.
    AdMediation::instance().closeFullScreen();
    tapAt({400.f, 240.f});
    EXPECT_EQ(sceneClicks, 2);
    EXPECT_FALSE(overlay().fullScreenShown());
}

TEST_F(AdOverlayTest, WhereCloseStoodStaysGuardedLongerThanTheRestOfTheScreen) {
    // The showroom puts "+ FREE" in the corner where the ad's Close sits: a player who went for
    // Close as the ad ran out taps there most of a second later.
    const vec2 closeSpot(734.f, 450.f), elsewhere(400.f, 240.f);
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "closed by Close" : "timed out");
        // Both passes share one test object, so the counter restarts here to make the expected 0,
        // 1 and 2 hold for each.
        sceneClicks = 0;
        AdMediation::instance().showInterstitial();
        frames(1);
        // A tap on Close ends the ad at once and the wait loop below is then skipped; otherwise
        // the loop runs until the ad times out.
        if (byClose) tap("FullScreen/CloseButton");
        while (AdMediation::instance().isShowing()) frames(1, 1.f / 50.f);
        frames(40, 1.f / 50.f);  // 0.8 s on
        EXPECT_FALSE(overlay().tapGuardShown());
        EXPECT_TRUE(overlay().closeGuardShown());
        // The offset gives (674, 430), so the guarded area has to reach beyond the middle of the
        // button.
        tapAt(closeSpot + vec2(-60.f, -20.f));  // a little off Close, too
        tapAt(closeSpot);
        EXPECT_EQ(sceneClicks, 0) << "a late tap meant for Close pressed what was under it";
        tapAt(elsewhere);
        EXPECT_EQ(sceneClicks, 1) << "the rest of the screen is back";
        frames(15, 1.f / 50.f);  // 1.1 s on
        EXPECT_FALSE(overlay().closeGuardShown());
        tapAt(closeSpot);
        EXPECT_EQ(sceneClicks, 2);
    }
}

TEST_F(AdOverlayTest, CloseButtonEndsTheAdAndARewardedSkipLosesTheReward) {
    AdMediation::instance().showInterstitial();
    frames(1);
    tap("FullScreen/CloseButton");
    EXPECT_FALSE(AdMediation::instance().isShowing());
    EXPECT_FALSE(overlay().fullScreenShown());
    // The button itself is gone by now, so it is the guard that has to absorb this second tap.
    tapAt({734.f, 450.f});  // a second tap where Close was
    EXPECT_EQ(sceneClicks, 0);
    frames(30, 1.f / 50.f);

    // Starting at -1 tells a callback that was not called from one that reported false (0) or true
    // (1).
    int watched = -1;
    AdMediation::instance().rewardedAt(0)->showRewardedVideo([&](bool w) { watched = w; });
    frames(1);
    ASSERT_TRUE(overlay().fullScreenShown());
    EXPECT_EQ(text("FullScreen/Title"), "AdMob  -  Rewarded video");
    EXPECT_EQ(text("FullScreen/Countdown"), "Reward in 5 s");
    EXPECT_EQ(text("FullScreen/CloseButton/Label"), "Skip");
    EXPECT_NE(text("FullScreen/Hint").find("reward is lost"), std::string::npos);
    tap("FullScreen/CloseButton");
    EXPECT_EQ(watched, 0);
    EXPECT_FALSE(overlay().fullScreenShown());
    EXPECT_EQ(sceneClicks, 0);
}

TEST_F(AdOverlayTest, BannerStripSitsAtTheTopAndTakesOnlyItsOwnTaps) {
    // Position 1 among the banners is AppLovin, while position 1 among the interstitials is
    // EngineAds: an index means something different for each ad kind.
    AdMediation::instance().bannerAt(1)->showBanner(BannerPosition::Top, BannerSize::Standard);
    frames(1);
    ASSERT_TRUE(overlay().bannerShown());
    EXPECT_FALSE(overlay().fullScreenShown());
    // rfind with start 0 can match only at the beginning, so this checks that the label starts
    // with the network's name.
    EXPECT_EQ(text("Banner/Label").rfind("AppLovin", 0), 0u);
    const UiFrame f = ui::frameOf(*part("Banner"));
    // The middle of the strip's upper edge. Screen y grows upwards, so touching the top of the
    // screen means 480.
    const vec2 top = f.toScreenPoint(f.min + vec2(f.size.x * 0.5f, f.size.y));
    EXPECT_FLOAT_EQ(top.y, 480.f);
    EXPECT_LT(f.size.y, 480.f / 4.f) << "a thin strip";

    tapAt(f.toScreenPoint(f.min + f.size * 0.5f));
    EXPECT_EQ(sceneClicks, 0);
    // The point (20, 470) is level with the strip but to its left, which shows that the strip
    // leaves the corner beside it free.
    for (vec2 p : {vec2(400.f, 240.f), vec2(20.f, 470.f), vec2(400.f, 10.f)}) tapAt(p);
    EXPECT_EQ(sceneClicks, 3);

    AdMediation::instance().hideBanner();
    frames(1);
    EXPECT_FALSE(overlay().bannerShown());
}

TEST_F(AdOverlayTest, RatePromptButtonsAnswerThePrompt) {
    Settings::get().setBool("services.ratePrompt.enabled", true);
    Settings::get().setNumber("services.ratePrompt.minLaunches", 1);
    Settings::get().setString("links.store", "https://example.com/kerbline");
    struct Case {
        const char* button;
        int answer;
    };
    for (const Case c : {Case{"RatePrompt/Box/RateNowButton", 1}, Case{"RatePrompt/Box/NeverButton", 2},
                         Case{"RatePrompt/Box/LaterButton", 0}}) {
        SCOPED_TRACE(c.button);
        // The answer of the previous case would keep the prompt away. It is cleared in the store
        // before restart(), because the prompt reads its state back from there, and the restart
        // also begins the new run that a once-a-run prompt needs.
        Store::instance().setInt(RatePrompt::kAnswerKey, 0);
        restart();
        ASSERT_TRUE(RatePrompt::instance().showIfConditionsMet());
        frames(1);
        ASSERT_TRUE(overlay().ratePromptShown());
        EXPECT_EQ(text("RatePrompt/Box/Title"), "Rate Kerbline");
        tapAt({30.f, 30.f});
        EXPECT_EQ(sceneClicks, 0) << "the dialog is modal";
        tap(c.button);
        EXPECT_FALSE(RatePrompt::instance().isShowing());
        EXPECT_EQ(RatePrompt::instance().answer(), c.answer);
        frames(1);
        EXPECT_FALSE(overlay().ratePromptShown());
    }
}

TEST_F(AdOverlayTest, OneSurvivorThatAWorldResetDrops) {
    AdMediation::instance().showInterstitial();
    frames(1);
    Object* root = overlay().root();
    ASSERT_NE(root, nullptr);
    AdMediation::instance().closeFullScreen();
    AdMediation::instance().showInterstitial();
    frames(2);
    // The second ad was requested before a frame could run, yet the same root object must serve
    // both.
    EXPECT_EQ(overlay().root(), root) << "built once, reused";

    // After the reset the overlay must report no root rather than a pointer to the dropped object;
    // the local root must not be used from here on.
    test::engine().reset();
    EXPECT_EQ(overlay().root(), nullptr);
    frames(1);
    EXPECT_EQ(overlay().root(), nullptr) << "the reset layer shows nothing";
}

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

// A store link on a system without an opener: the address is shown in a small dialog, which
// its button (or the back key's screens) dismisses.
TEST_F(AdOverlayTest, ALinkTheSystemCannotOpenIsShownInADialog) {
    Settings::get().setString("links.store", "https://example.com/kerbline");
    const char* path = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned; the check avoids building
    // a string from null.
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    // The window flag and the useless PATH are in force just for the openLink call and are put
    // back at once, since both are shared by the whole process.
    Application::setHasWindow(true);
    EXPECT_FALSE(Application::openLink("links.store"));
    Application::setHasWindow(false);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(Application::unopenedLink(), "https://example.com/kerbline");
    frames(1);
    ASSERT_TRUE(AdOverlay::get().linkDialogShown());
    // This path starts at the world and so includes AdOverlay, unlike the paths given to part(),
    // which start below the overlay's root.
    Object* address = World::get().findByPath("AdOverlay/LinkDialog/Box/Address");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->getComponent<Text>()->text, "https://example.com/kerbline");
    World::get().findByPath("AdOverlay/LinkDialog/Box/OkButton")->getComponent<Button>()->Click();
    frames(1);
    EXPECT_FALSE(AdOverlay::get().linkDialogShown());
    EXPECT_EQ(Application::unopenedLink(), "");
}

TEST(Letterbox, APortraitOrNarrowWindowGetsALandscapePictureWithBars) {
    // Window size, then the expected picture as x, y, width, height. For 720x1280 a 4:3 picture is
    // 720 * 3 / 4 = 540 high and starts at (1280 - 540) / 2 = 370. An empty window still yields a
    // 1x1 picture, so the size is not zero.
    const std::pair<std::pair<int, int>, PixelRect> cases[] = {
        {{1280, 720}, {0, 0, 1280, 720}},   // 16:9 whole
        {{800, 480}, {0, 0, 800, 480}},     // 5:3 whole
        {{1024, 768}, {0, 0, 1024, 768}},   // 4:3 whole
        {{2560, 1080}, {0, 0, 2560, 1080}}, // wider: whole
        {{720, 1280}, {0, 370, 720, 540}},  // portrait: 4:3 across, centred
        {{1000, 1000}, {0, 125, 1000, 750}},
        {{0, 0}, {0, 0, 1, 1}},
    };
    for (const auto& [size, rect] : cases)
        EXPECT_EQ(Application::letterbox(size.first, size.second), rect) << size.first << "x" << size.second;
}

}  // namespace
}  // namespace kerb::test
