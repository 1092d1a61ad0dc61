/*
 * Exercises the main menu scene through its buttons, the Escape key and raw pointer clicks,
 * including how full-screen ads and screen sizes affect the menu and the showroom. Each test opens
 * the scene itself, and coming back from the showroom counts as another opening of the menu panel,
 * which is what drives the rating counter. Much of the state is shared (stored preferences, opened
 * links, log, screen size, time scale, audio pause), so tests set or empty what they measure
 * first, and the two that resize the screen end by putting 1280 by 720 back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MenuFixture.h"
#include "menus/MainMenu.h"
#include "menus/MainMenuAnimationScript.h"
#include "platform/core/Settings.h"
#include "platform/services/AdMediation.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/GameServices.h"
#include "platform/ui/RectTransform.h"
#include "services/AchievementsLeaderboard.h"

namespace kerb::test {
namespace {

// Screen pixels (origin bottom-left) of a UI object's rectangle, low and high corners.
std::pair<vec2, vec2> screenRect(const Object& o) {
    const UiFrame f = ui::frameOf(o);
    const vec2 a = f.toScreenPoint(f.min), b = f.toScreenPoint(f.min + f.size);
    // Sorting each axis keeps low below high whichever way toScreenPoint maps the two corners;
    // apart() relies on that order.
    return {glm::min(a, b), glm::max(a, b)};
}
// Two rectangles are apart when a gap or a shared edge parts them on at least one axis. Touching
// counts as apart: x from 0 to 100 and x from 100 to 200 do not overlap.
bool apart(const std::pair<vec2, vec2>& a, const std::pair<vec2, vec2>& b) {
    return a.second.x <= b.first.x || b.second.x <= a.first.x || a.second.y <= b.first.y || b.second.y <= a.first.y;
}

const std::string kRate = "Canvas/RateUsDialog";
const std::string kExit = "Canvas/ExitDialog";

class MainMenuTest : public MenuTest {
protected:
    // One more opening of the main menu panel: out to the showroom and back.
    static void reopen() {
        press("Canvas/MainMenuPanel/PlayButton");
        press("Canvas/VehicleSelectionPanel/TopBar/BackButton");
        ASSERT_TRUE(active("Canvas/MainMenuPanel"));
    }
};

TEST_F(MainMenuTest, AsksForARatingOnEveryThirdOpeningUntilRated) {
    open("Main Menu");  // opening 1
    EXPECT_EQ(pref("ShowRateDialog", 1), 2);
    // ShowRateDialog holds the number of the opening about to come, starting from 1 and rising by
    // one each time. The dialog shows when that number divides by 3, so at 3 and 6 here, and after
    // seven openings it stands at 8.
    const bool expected[] = {false, false, true, false, false, true, false};
    for (int opening = 1; opening <= 7; ++opening) {
        if (opening > 1) reopen();
        EXPECT_EQ(active(kRate), expected[opening - 1]) << "opening " << opening;
        if (active(kRate)) press(kRate + "/Box/LaterButton");
    }
    EXPECT_EQ(pref("ShowRateDialog", 1), 8);

    reopen();
    reopen();  // opening 9: the dialog again, and this time the player rates
    ASSERT_TRUE(active(kRate));
    press(kRate + "/Box/RateNowButton");
    EXPECT_FALSE(active(kRate));
    EXPECT_EQ(pref("AlreadyRated"), 1);
    ASSERT_EQ(Application::openedLinks().size(), 1u);
    EXPECT_EQ(Application::openedLinks()[0], Settings::get().getString("links.store"));
    // Openings 10 to 13 include 12, the next multiple of 3, which would bring the dialog back if
    // AlreadyRated were not honoured.
    for (int opening = 10; opening <= 13; ++opening) {
        reopen();
        EXPECT_FALSE(active(kRate)) << "opening " << opening;
    }
}

TEST_F(MainMenuTest, RatingFromTheMenuLinkHidesAnOpenDialogOnTheNextOpening) {
    Store::instance().setInt("ShowRateDialog", 3);
    open("Main Menu");
    ASSERT_TRUE(active(kRate));
    world().findComponent<MainMenu>()->RateUsLink();  // the link under the dialog
    EXPECT_TRUE(active(kRate));
    // RateUsLink leaves the open dialog up, so the next opening has to switch it off; merely not
    // showing it again would leave it on screen.
    reopen();
    EXPECT_FALSE(active(kRate));
}

TEST_F(MainMenuTest, BackKeyHoldsTheQuitDialogUntilReleased) {
    open("Main Menu");
    Input::setKey("escape", true);
    frames(1);
    EXPECT_TRUE(active(kExit));
    press(kExit + "/Box/NoButton");  // still held: shown again in the same frame
    EXPECT_TRUE(active(kExit));
    // No takes effect for good only after a frame with the key up, since a frame that sees Escape
    // held shows the dialog again.
    Input::setKey("escape", false);
    frames(1);
    press(kExit + "/Box/NoButton");
    EXPECT_FALSE(active(kExit));
    EXPECT_FALSE(Application::quitRequested());

    press("Canvas/MainMenuPanel/QuitButton");  // reachable by clicks alone too
    ASSERT_TRUE(active(kExit));
    press(kExit + "/Box/YesButton");
    EXPECT_TRUE(Application::quitRequested());
}

// An ad that ran out as the player pressed Escape to leave it: the key does not also press the
// screen it uncovered; a moment later it does.
TEST_F(MainMenuTest, BackKeyJustAfterAnAdWentIsTheAdsNotTheMenus) {
    open("Main Menu");
    press("Canvas/MainMenuPanel/PlayButton");
    ASSERT_TRUE(active("Canvas/VehicleSelectionPanel"));
    AdMediation::instance().initialize();
    AdMediation::instance().showInterstitial();
    frames(1);
    ASSERT_TRUE(AdMediation::instance().isShowing());
    while (AdMediation::instance().isShowing()) frames(1, 1.f / 50.f);
    const auto escape = [] {
        Input::setKey("escape", true);
        frames(1, 1.f / 50.f);
        Input::setKey("escape", false);
        frames(1, 1.f / 50.f);
    };
    escape();
    EXPECT_TRUE(active("Canvas/VehicleSelectionPanel")) << "the key meant for the ad left the showroom";
    frames(60, 1.f / 50.f);  // 1.2 s on
    // Checked before the second press, so that a failure below cannot come from a guard that is
    // still up.
    ASSERT_FALSE(AdOverlay::get().closeGuardShown());
    escape();
    EXPECT_FALSE(active("Canvas/VehicleSelectionPanel"));
}

// A player who saw "Closes in 1 s" clicks where Close was, sometimes seconds after the ad went by
// itself: the showroom keeps its buttons out of that corner, so the click opens nothing, and
// "+ FREE" is still a click away where it now stands.
TEST_F(MainMenuTest, AStaleClickWhereTheAdsCloseStoodOpensNothingInTheShowroom) {
    // Pointer input takes window coordinates while the rectangles are in screen pixels with the
    // origin at the bottom left, hence the conversion. Down and up at one point before a single
    // frame make a click, not a drag.
    const auto tapAt = [](vec2 screen) {
        const vec2 w = ui::windowFromScreenPoint(screen);
        Input::pointerDown(0, w);
        Input::pointerUp(0, w);
        frames(1, 1.f / 50.f);
    };
    for (const auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Application::setScreenSize(w, h);
        open("Main Menu");
        press("Canvas/MainMenuPanel/PlayButton");
        ASSERT_TRUE(active("Canvas/VehicleSelectionPanel"));
        AdMediation::instance().initialize();
        AdMediation::instance().setInterstitialCap(0.f);
        AdMediation::instance().showInterstitial();
        frames(1);
        ASSERT_TRUE(AdOverlay::get().fullScreenShown());
        // Measured while the ad is up, because the clicks that use these rectangles come after the
        // ad and its guard have gone.
        const auto close = screenRect(*AdOverlay::get().root()->findChild("FullScreen/CloseButton"));
        const auto guard = screenRect(*AdOverlay::get().root()->findChild("CloseGuard"));
        const auto free = screenRect(*at("Canvas/VehicleSelectionPanel/TopBar/FreeCashButton"));
        EXPECT_TRUE(apart(free, guard)) << "+ FREE lies in the corner where the ad's Close stands";
        while (AdMediation::instance().isShowing()) frames(1, 1.f / 50.f);
        frames(100, 1.f / 50.f);  // 2 s on: the guards are gone
        ASSERT_FALSE(AdOverlay::get().closeGuardShown());
        // The middle of the former Close button has to hit nothing. The second click then opens
        // Free cash, which shows that clicks do reach the showroom and the first was not simply
        // lost.
        tapAt((close.first + close.second) * 0.5f);
        EXPECT_FALSE(active("Canvas/VehicleSelectionPanel/FreeCashPanel")) << "the late click for Close opened Free cash";
        EXPECT_TRUE(active("Canvas/VehicleSelectionPanel"));
        tapAt((free.first + free.second) * 0.5f);
        EXPECT_TRUE(active("Canvas/VehicleSelectionPanel/FreeCashPanel")) << "+ FREE by a click of its own";
    }
    Application::setScreenSize(1280, 720);
}

// At 16:9 and at 4:3 every button of the menu and of the level list is whole on screen and none
// lies over another.
TEST_F(MainMenuTest, MenuButtonsAreWholeAndApartOnWideAndNarrowScreens) {
    struct Panel {
        const char* path;
        std::vector<const char*> parts;
    };
    const Panel panels[] = {
        {"Canvas/MainMenuPanel",
         {"PlayButton", "LeaderboardButton", "AchievementsButton", "PromoCard", "RateButton", "MoreGamesButton",
          "PrivacyButton", "QuitButton"}},
        {"Canvas/LevelPanel",
         {"BackButton", "Title", "Page1/Level1", "Page1/Level2", "Page1/Level3", "Page1/Level4", "Page1/Level5",
          "Page1/PageLabel", "NextPageButton", "PrevPageButton", "PromoBanner"}},
    };
    for (const auto [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        Application::setScreenSize(w, h);
        open("Main Menu");
        for (const Panel& panel : panels) {
            SCOPED_TRACE(std::string(panel.path) + " at " + std::to_string(w) + "x" + std::to_string(h));
            // Panels are switched by hand instead of by pressing through the menu; the main panel
            // goes off first, so that of the two only the one being measured is up. The flag true
            // lets findByPath reach inactive objects, such as the level panel after the scene
            // opens.
            world().findByPath("Canvas/MainMenuPanel", true)->setActive(false);
            world().findByPath(panel.path, true)->setActive(true);
            std::vector<std::pair<vec2, vec2>> rects;
            for (const char* p : panel.parts) {
                const Object* o = world().findByPath(std::string(panel.path) + "/" + p, true);
                ASSERT_TRUE(o) << p;
                rects.push_back(screenRect(*o));
                EXPECT_TRUE(rects.back().first.x >= 0.f && rects.back().second.x <= float(w) && rects.back().first.y >= 0.f &&
                            rects.back().second.y <= float(h))
                    << p << " runs off the screen";
            }
            // Starting j at i + 1 compares each pair once: the 8 parts of the main panel give 28
            // checks, the 11 of the level panel 55.
            for (size_t i = 0; i < rects.size(); ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_TRUE(apart(rects[i], rects[j])) << panel.parts[i] << " covers " << panel.parts[j];
            world().findByPath(panel.path, true)->setActive(false);
        }
    }
    Application::setScreenSize(1280, 720);
}

TEST_F(MainMenuTest, LinkButtonsOpenTheirSettingsAddresses) {
    open("Main Menu");
    struct Case {
        const char* button;
        const char* setting;
    } cases[] = {
        {"Canvas/MainMenuPanel/RateButton", "links.store"},
        {"Canvas/MainMenuPanel/MoreGamesButton", "links.developer"},
        {"Canvas/MainMenuPanel/PrivacyButton", "links.privacy"},
        {"Canvas/MainMenuPanel/PromoCard", "links.otherGame"},
    };
    for (const auto& c : cases) {
        // Emptied for each button, so the single link found is the one this press opened.
        Application::clearOpenedLinks();
        press(c.button);
        ASSERT_EQ(Application::openedLinks().size(), 1u) << c.button;
        EXPECT_EQ(Application::openedLinks()[0], Settings::get().getString(c.setting)) << c.button;
        EXPECT_TRUE(Application::isSafeHttpsUrl(Application::openedLinks()[0])) << c.button;
    }
    EXPECT_EQ(pref("AlreadyRated"), 1);  // the rate link counts as rating
}

TEST_F(MainMenuTest, GameServicesButtonsWorkWithAndWithoutTheServiceObject) {
    GameServices::instance().reload();  // an account of its own, whatever earlier tests unlocked
    open("Main Menu");  // alone: no service object
    // A null Instance proves that this half runs without the service; the presses then have to log
    // a message instead of opening a screen.
    ASSERT_EQ(AchievementsLeaderboard::Instance.get(), nullptr);
    press("Canvas/MainMenuPanel/LeaderboardButton");
    press("Canvas/MainMenuPanel/AchievementsButton");
    EXPECT_TRUE(logged("AchievementsLeaderboard is not running; game services call skipped"));

    // Visiting the splash creates the service, and it outlives the change to the main menu, as the
    // non-null Instance shows.
    open("Splash");  // the service objects live from the splash on
    open("Main Menu");
    ASSERT_NE(AchievementsLeaderboard::Instance.get(), nullptr);
    // The first half logged the very message that must now be absent.
    Log::clear();
    press("Canvas/MainMenuPanel/LeaderboardButton");
    EXPECT_FALSE(logged("AchievementsLeaderboard is not running; game services call skipped"));
    ASSERT_TRUE(active("GameServicesScreen/Panel"));  // drawn over the menu
    EXPECT_EQ(label("GameServicesScreen/Panel/Box/Title"), "Leaderboard: Score");
    press("GameServicesScreen/Panel/Box/CloseButton");
    EXPECT_FALSE(active("GameServicesScreen/Panel"));
    press("Canvas/MainMenuPanel/AchievementsButton");
    ASSERT_TRUE(active("GameServicesScreen/Panel"));
    EXPECT_EQ(label("GameServicesScreen/Panel/Box/Title"), "Achievements");
    // Labels and Values are two columns matched line by line, so this reads Level1 locked and
    // Level5 locked. The reload at the start of the test is what makes both locked.
    EXPECT_EQ(label("GameServicesScreen/Panel/Box/Labels"), "Level1\nLevel5");
    EXPECT_EQ(label("GameServicesScreen/Panel/Box/Values"), "Locked\nLocked");
    press("GameServicesScreen/Panel/Box/CloseButton");
    EXPECT_FALSE(active("GameServicesScreen/Panel"));
    GameServices::instance().reload();
}

TEST_F(MainMenuTest, PlayOpensTheShowroomAndClearsTheAudioPause) {
    AudioListener::setPause(true);
    open("Main Menu");
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(Application::sleepTimeout(), SleepTimeout::Never);
    press("Canvas/MainMenuPanel/PlayButton");
    for (const char* shown : {"Canvas/VehicleSelectionPanel", "VehicleSelectionScript", "Showroom", "ShowroomCamera"})
        EXPECT_TRUE(active(shown)) << shown;
    for (const char* hidden : {"Canvas/MainMenuPanel", "MainMenuScript"}) EXPECT_FALSE(active(hidden)) << hidden;
}

TEST_F(MainMenuTest, PromoPicturesCycleEverySixSeconds) {
    Time::setTimeScale(0.5f);
    open("Main Menu");
    EXPECT_EQ(Time::timeScale(), 1.f);
    const std::string card = "Canvas/MainMenuPanel/PromoCard/Picture";
    auto shown = [&] {
        int which = 0, count = 0;
        for (int i = 1; i <= 4; ++i)
            if (active(card + std::to_string(i))) which = i, ++count;
        // Gives the picture's number only when exactly one is up; none gives 0 and two give -2,
        // and neither can equal an expected 1 to 4.
        return count == 1 ? which : -count;
    };
    const int expected[] = {1, 2, 3, 4, 1, 2};
    for (int step = 0; step < 6; ++step) {
        EXPECT_EQ(shown(), expected[step]) << "after " << step * 6 << " s";
        runFor(6.0);
    }
    // A number set from outside the cycle starts it again instead of indexing past it.
    auto* anim = world().findComponent<MainMenuAnimationScript>();
    // currentImg holds the picture to show next, not the one on screen: 9 lies outside 1 to 4, so
    // playAnimation shows 1 and leaves 2.
    anim->currentImg = 9;
    anim->playAnimation();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(anim->currentImg, 2);
}

}  // namespace
}  // namespace kerb::test
