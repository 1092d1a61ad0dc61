/*
 * Drives the main menu: the start-up callbacks set the music, cash label, time scale and rating
 * prompt, and the button handlers show or hide panels, open links or start a load. Two stored
 * values steer the prompt, a visit count that grows on each start and a flag set by the Like
 * button. The escape key is polled every frame and passes through the exit dialog, then the
 * scene's back key, and at last opens the exit dialog.
 */
#include "busmenus/MainMenuScriptNew.h"

#include "busmenus/BusMenuKit.h"
#include "menus/BackKey.h"
#include "menus/MenuObjects.h"
#include "menus/SceneNames.h"
#include "platform/core/Application.h"
#include "platform/core/Math.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb {

using menu::hide;
using menu::show;

void MainMenuScriptNew::describe(TypeBuilder<MainMenuScriptNew>& t) {
    t.field("RateUsDialog", &MainMenuScriptNew::RateUsDialog)
        .field("pp", &MainMenuScriptNew::pp)
        .field("ExitDialog", &MainMenuScriptNew::ExitDialog)
        .field("dailyreward", &MainMenuScriptNew::dailyreward)
        .field("canvadaily", &MainMenuScriptNew::canvadaily)
        .field("loading", &MainMenuScriptNew::loading)
        .field("score", &MainMenuScriptNew::score)
        .field("slider", &MainMenuScriptNew::slider)
        .field("backKey", &MainMenuScriptNew::backKey)
        .method("PlayButtonClicked", &MainMenuScriptNew::PlayButtonClicked)
        .method("ShowRateDialog", &MainMenuScriptNew::ShowRateDialog)
        .method("LikeButtonClicked", &MainMenuScriptNew::LikeButtonClicked)
        .method("LaterButtonClicked", &MainMenuScriptNew::LaterButtonClicked)
        .method("ShowppDialog", &MainMenuScriptNew::ShowppDialog)
        .method("Showdailyreward", &MainMenuScriptNew::Showdailyreward)
        .method("NewGameButtonClicked", &MainMenuScriptNew::NewGameButtonClicked)
        .method("MoreAppsButtonClicked", &MainMenuScriptNew::MoreAppsButtonClicked)
        .method("ShowExitDialog", &MainMenuScriptNew::ShowExitDialog)
        .method("QuitButtonClicked", &MainMenuScriptNew::QuitButtonClicked)
        .method("ExitYesButtonClicked", &MainMenuScriptNew::ExitYesButtonClicked)
        .method("ExitNoButtonClicked", &MainMenuScriptNew::ExitNoButtonClicked);
}

void MainMenuScriptNew::onCreate() { busmenu::playMusic("MainMenuSound"); }

// The balance itself: the showroom and the level rewards count from 0, so a fresh install has no
// coin to show.
void MainMenuScriptNew::onEnable() {
    if (Text* t = score.get()) t->text = std::to_string(keys::UserCash.read());
}

void MainMenuScriptNew::onBegin() {
    Time::setTimeScale(1.f);
    const int visits = keys::ShowRateDialog.read();
    const int rated = keys::AlreadyRated.read();
    // A stored count of 0 passes the test too, so an unrated player is asked at counts 0, 3, 6 and
    // so on.
    if (rated == 0 && visits % kRateEvery == 0) ShowRateDialog();
    // Written after the test, so the prompt uses the count from before this visit. It grows even
    // when the player has rated, and the saturating add keeps it from overflowing.
    keys::ShowRateDialog.write(addSaturated(visits, 1));
}

void MainMenuScriptNew::onFrame() {
    if (!Input::keyDown("escape")) return;
    // The exit dialog is tested first so that a second press of the key answers No, instead of
    // reaching ShowExitDialog again.
    if (const Object* d = ExitDialog.get(); d && d->activeInHierarchy()) {
        ExitNoButtonClicked();
        return;
    }
    // A true result from Back() means the key press is used up; asking to quit as well would stack
    // the exit dialog on what the player just closed.
    if (BackKey* k = backKey.get(); k && k->Back()) return;
    ShowExitDialog();
}

void MainMenuScriptNew::PlayButtonClicked() {
    busmenu::click();
    show(loading);
    SceneManager::get().loadSceneAsync(scenes::LevelSelection);
    busmenu::loadWithProgress(*this, std::string(scenes::LevelSelection), loading, slider);
}

void MainMenuScriptNew::ShowRateDialog() {
    busmenu::click();
    show(RateUsDialog);
}

void MainMenuScriptNew::LikeButtonClicked() {
    // The flag records the tap, not an actual rating: once it is set, onBegin stops asking,
    // whatever the player does in the store.
    keys::AlreadyRated.write(1);
    busmenu::click();
    hide(RateUsDialog);
    Application::openLink("links.store");
}

// Leaves AlreadyRated alone, so the prompt returns at the next multiple of kRateEvery.
void MainMenuScriptNew::LaterButtonClicked() {
    busmenu::click();
    hide(RateUsDialog);
}

void MainMenuScriptNew::ShowppDialog() {
    busmenu::click();
    show(pp);
}

// The panel consists of two separate objects, and both have to be shown.
void MainMenuScriptNew::Showdailyreward() {
    busmenu::click();
    show(dailyreward);
    show(canvadaily);
}

void MainMenuScriptNew::NewGameButtonClicked() {
    busmenu::click();
    Application::openLink("links.otherGame");
}

void MainMenuScriptNew::MoreAppsButtonClicked() {
    busmenu::click();
    Application::openLink("links.developer");
}

void MainMenuScriptNew::ShowExitDialog() {
    busmenu::click();
    show(ExitDialog);
}

void MainMenuScriptNew::QuitButtonClicked() {
    busmenu::click();
    ShowExitDialog();
}

void MainMenuScriptNew::ExitYesButtonClicked() {
    busmenu::click();
    Application::quit();
}

void MainMenuScriptNew::ExitNoButtonClicked() {
    busmenu::click();
    hide(ExitDialog);
}

}  // namespace kerb
