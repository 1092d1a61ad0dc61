/*
 * Runs the menu by switching scene objects on and off and by passing requests to the ad,
 * leaderboard and link services. Each activation reads two saved values, the opening count and the
 * rated flag, to decide on the rating dialog; the two rating handlers write that flag. The frame
 * update only watches the back key. Play hands over to the showroom by activating its objects
 * before it deactivates the menu's own.
 */
#include "menus/MainMenu.h"

#include "menus/MenuObjects.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Application.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "services/AchievementsLeaderboard.h"
#include "services/AdsManager.h"
#include "state/Keys.h"

namespace kerb {

using menu::hide;
using menu::show;

void MainMenu::describe(TypeBuilder<MainMenu>& t) {
    t.field("vcam", &MainMenu::vcam)
        .field("VehicleSelction", &MainMenu::VehicleSelction)
        .field("MainMenupanel", &MainMenu::MainMenupanel)
        .field("vehicleselectionscript", &MainMenu::vehicleselectionscript)
        .field("mainmenuscript", &MainMenu::mainmenuscript)
        .field("cars", &MainMenu::cars)
        .field("click", &MainMenu::click)
        .field("exitdialoge", &MainMenu::exitdialoge)
        .field("RateUsDialog", &MainMenu::RateUsDialog)
        .method("Play", &MainMenu::Play)
        .method("RateUsButton", &MainMenu::RateUsButton)
        .method("RateUsLink", &MainMenu::RateUsLink)
        .method("laterDialogButton", &MainMenu::laterDialogButton)
        .method("ShowRateDialog", &MainMenu::ShowRateDialog)
        .method("InHouseAd", &MainMenu::InHouseAd)
        .method("MoreAppsButton", &MainMenu::MoreAppsButton)
        .method("PP", &MainMenu::PP)
        .method("ShowLeaderBoard", &MainMenu::ShowLeaderBoard)
        .method("ShowAchievement", &MainMenu::ShowAchievement)
        .method("ExitDialogYesButton", &MainMenu::ExitDialogYesButton)
        .method("ExitDialogNoButton", &MainMenu::ExitDialogNoButton)
        .method("Exit", &MainMenu::Exit);
}

void MainMenu::onCreate() { Application::setSleepTimeout(SleepTimeout::Never); }

void MainMenu::onEnable() {
    AdsManager::request(&AdsManager::ShowBannerAdmob);
    AudioListener::setPause(false);
    // The decision uses the count as it stood before this opening: a stored 0, 3 or 6 shows the
    // dialog, 1 or 2 leaves it as it is. A flag of 1 hides it whatever the count.
    const int openings = keys::ShowRateDialog.read();
    const int rated = keys::AlreadyRated.read();
    if (rated == 1)
        hide(RateUsDialog);
    else if (rated == 0 && openings % kRateEvery == 0)
        show(RateUsDialog);
    keys::ShowRateDialog.write(addSaturated(openings, 1));
}

void MainMenu::onFrame() {
    // On the menu itself; the other panels and the rate dialog have the back key go back.
    const Object* panel = MainMenupanel.get();
    const Object* rate = RateUsDialog.get();
    // An empty MainMenupanel counts as being on the menu, and an empty RateUsDialog counts as
    // closed, so a reference left unset does not disable the back key.
    if (Input::key("escape") && (!panel || panel->activeInHierarchy()) && !(rate && rate->activeInHierarchy())) show(exitdialoge);
}

void MainMenu::Play() {
    AdsManager::request(&AdsManager::ShowAdmob_EngineAds);
    playClickSound();
    show(VehicleSelction);
    show(vehicleselectionscript);
    show(cars);
    show(vcam);
    hide(mainmenuscript);
    hide(MainMenupanel);
}

// The flag is set on the press itself, whether or not a rating follows. From then on onEnable
// hides the dialog instead of offering it.
void MainMenu::RateUsButton() {
    keys::AlreadyRated.write(1);
    playClickSound();
    Application::openLink("links.store");
    hide(RateUsDialog);
}

// Sets the same flag as RateUsButton but leaves the dialog's visibility alone.
void MainMenu::RateUsLink() {
    keys::AlreadyRated.write(1);
    playClickSound();
    Application::openLink("links.store");
}

// AlreadyRated is not written here, so the dialog can come back at the next multiple of
// kRateEvery.
void MainMenu::laterDialogButton() {
    playClickSound();
    hide(RateUsDialog);
}

void MainMenu::ShowRateDialog() { show(RateUsDialog); }

void MainMenu::InHouseAd() {
    playClickSound();
    Application::openLink("links.otherGame");
}

void MainMenu::MoreAppsButton() {
    playClickSound();
    Application::openLink("links.developer");
}

void MainMenu::PP() {
    playClickSound();
    Application::openLink("links.privacy");
}

void MainMenu::ShowLeaderBoard() { AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowLeaderboard, 0); }

void MainMenu::ShowAchievement() { AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowAchievement); }

void MainMenu::ExitDialogYesButton() {
    playClickSound();
    Application::quit();
}

void MainMenu::ExitDialogNoButton() {
    playClickSound();
    hide(exitdialoge);
}

void MainMenu::Exit() {}

void MainMenu::playClickSound() { menu::playOnce(*this, click); }

}  // namespace kerb
