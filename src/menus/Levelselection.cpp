/*
 * Runs the menu where a player picks career or free driving, then a level, and starts the game
 * scene. Career goes from levelSelect to a level button's LoadLevel, then through
 * nextButtonFunction, which tests the lock, to the Wait routine; freemode skips level and lock and
 * starts the free routine. The choices are stored in keys::modeSelect and keys::Level before the
 * scene loads. levelNum and unlockLevelNum carry the picked and the highest open level between
 * these calls, and onEnable must have filled them first.
 */
#include "menus/Levelselection.h"

#include <charconv>

#include "menus/MenuObjects.h"
#include "menus/SceneNames.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/AdsManager.h"
#include "state/Keys.h"

namespace kerb {

namespace {
constexpr const char* kCareerTip = "Tip: every checkpoint adds 30 seconds to the clock.";
constexpr const char* kFreeDrivingTip = "Tip: no clock here. Drive where you like and use NITRO to boost.";
}  // namespace

using menu::hide;
using menu::show;

void Levelselection::describe(TypeBuilder<Levelselection>& t) {
    t.field("click", &Levelselection::click)
        .field("lvlclick", &Levelselection::lvlclick)
        .field("levelButton", &Levelselection::levelButton)
        .field("loading", &Levelselection::loading)
        .field("loadingTip", &Levelselection::loadingTip)
        .field("levelNum", &Levelselection::levelNum)
        .field("unlockLevelNum", &Levelselection::unlockLevelNum)
        .field("lockDialog", &Levelselection::lockDialog)
        .field("levelSelectionPanel", &Levelselection::levelSelectionPanel)
        .field("modeSelect", &Levelselection::modeSelect)
        .field("VSSScript", &Levelselection::VSSScript)
        .field("VSPanel", &Levelselection::VSPanel)
        .field("vcam", &Levelselection::vcam)
        .field("vcars", &Levelselection::vcars)
        .field("levelSelectionScript", &Levelselection::levelSelectionScript)
        .field("PreviousLevels", &Levelselection::PreviousLevels)
        .field("NextLevels", &Levelselection::NextLevels)
        .field("buttons", &Levelselection::buttons)
        .method("levelSelect", &Levelselection::levelSelect)
        .method("freemode", &Levelselection::freemode)
        .method("LoadLevel", &Levelselection::LoadLevel)
        .method("selectlevel", &Levelselection::selectlevel)
        .method("Backtomode", &Levelselection::Backtomode)
        .method("BackButton", &Levelselection::BackButton)
        .method("nextButtonFunction", &Levelselection::nextButtonFunction)
        .method("Next", &Levelselection::Next)
        .method("Previous", &Levelselection::Previous)
        .method("OkButtonClick", &Levelselection::OkButtonClick)
        .method("no", &Levelselection::no)
        .method("bannerModead", &Levelselection::bannerModead)
        .method("banneradLevel", &Levelselection::banneradLevel);
}

void Levelselection::onCreate() {
    hide(levelSelectionPanel);
    show(modeSelect);
    hide(loading);
}

void Levelselection::onEnable() {
    keys::modeSelect.write(keys::ModeSelectKey::nothingChosen);
    // A stored 0 means no level was ever opened, so level 1 is opened here, before unlockLevelNum
    // is read; otherwise every level would test as locked.
    if (keys::UnlockedLevel.read() == 0) {
        keys::UnlockedLevel.write(1);
        keys::FirstUnlock.write(keys::FirstUnlockKey::value);
    }
    unlockLevelNum = keys::UnlockedLevel.read();
    levelNum = 1;
    // Only unlocks: a higher level keeps the overlay the scene gives it.
    const size_t open = unlockLevelNum > 0 ? static_cast<size_t>(unlockLevelNum) : 0;
    // Button i stands for level i + 1, and its first child must be the lock overlay. With 3 levels
    // open, buttons 0 to 2 lose theirs; the size test covers a list with fewer buttons than open
    // levels.
    for (size_t i = 0; i < levelButton.size() && i < open; ++i)
        if (Button* b = levelButton[i].get())
            if (Object* overlay = b->object().child(0)) overlay->setActive(false);
}

void Levelselection::levelSelect() {
    playClickSound();
    keys::modeSelect.write(keys::ModeSelectKey::career);
    show(levelSelectionPanel);
    hide(modeSelect);
}

void Levelselection::freemode() {
    playClickSound();
    AdsManager::request(&AdsManager::ShowFacebook_Applovin);
    AdsManager::request(&AdsManager::HideBanner);
    keys::modeSelect.write(keys::ModeSelectKey::freeDriving);
    if (Text* t = loadingTip.get()) t->text = kFreeDrivingTip;
    show(loading);
    startRoutine(free());
}

void Levelselection::LoadLevel(std::string levelName) {
    playlvlclickSound();
    int n = 0;
    const char* first = levelName.data();
    const char* last = first + levelName.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    // The whole text must be a number from 1 up: "12" passes, while "12a" stops short of the end,
    // "0" is too low, and an empty or overflowing number sets ec. A rejected argument leaves
    // levelNum and the stored level as they were.
    if (ec != std::errc() || end != last || n < 1) {
        logLine("level button argument is not a level number: \"" + levelName + "\"");
        return;
    }
    levelNum = n;
    if (Text* t = loadingTip.get()) t->text = kCareerTip;
    logLine(std::to_string(levelNum));
    // Written before the lock test: a locked tap leaves its number stored.
    keys::Level.write(levelNum);
    // Sets the dialog both ways, so one left open by an earlier locked tap closes when an open
    // level is picked.
    menu::setShown(lockDialog, unlockLevelNum < levelNum);
    nextButtonFunction();
}

// Takes the level already in levelNum, which is 1 after onEnable until LoadLevel changes it.
void Levelselection::selectlevel() {
    keys::Level.write(levelNum);
    if (unlockLevelNum < levelNum) {
        logLine(std::to_string(levelNum));
        show(lockDialog);
    } else {
        hide(lockDialog);
    }
    nextButtonFunction();
}

void Levelselection::nextButtonFunction() {
    playlvlclickSound();
    // The test that really stops a locked level: the callers only set the dialog and come here
    // either way. With 3 levels open, 3 goes on and 4 returns before the ads and the loading
    // panel.
    if (unlockLevelNum < levelNum) {
        show(lockDialog);
        return;
    }
    AdsManager::request(&AdsManager::HideBanner);
    AdsManager::request(&AdsManager::ShowFacebook_Applovin);
    show(loading);
    startRoutine(Wait());
}

// Loads after the delay, with the loading panel already up. The level is not passed along; it has
// to be in keys::Level by now.
Routine Levelselection::Wait() {
    co_await wait(kLevelLoadDelay);
    SceneManager::get().loadSceneAsync(scenes::GamePlay);
}

// Loads the same scene as Wait; what sets free driving apart is the mode freemode stored. Both
// panels stay up behind the loading panel until the delay is over.
Routine Levelselection::free() {
    co_await wait(kFreeLoadDelay);
    hide(levelSelectionPanel);
    hide(modeSelect);
    SceneManager::get().loadSceneAsync(scenes::GamePlay);
}

void Levelselection::Backtomode() {
    playClickSound();
    show(modeSelect);
    hide(levelSelectionPanel);
    hide(loading);
}

// Leaves this menu altogether, where Backtomode only returns to its first panel.
void Levelselection::BackButton() {
    playClickSound();
    hide(levelSelectionScript);
    hide(levelSelectionPanel);
    hide(modeSelect);
    show(VSPanel);
    show(VSSScript);
    show(vcam);
    show(vcars);
}

void Levelselection::Next() {
    show(NextLevels);
    hide(PreviousLevels);
    // buttons[0] belongs to the first page and buttons[1] to the second; the size tests let the
    // list be shorter. Previous undoes exactly these four changes.
    if (buttons.size() > 0) hide(buttons[0]);
    if (buttons.size() > 1) show(buttons[1]);
}

void Levelselection::Previous() {
    show(PreviousLevels);
    hide(NextLevels);
    if (buttons.size() > 1) hide(buttons[1]);
    if (buttons.size() > 0) show(buttons[0]);
}

void Levelselection::OkButtonClick() {
    playClickSound();
    hide(lockDialog);
}

// Unlike OkButtonClick, also brings the level panel back up.
void Levelselection::no() {
    playClickSound();
    show(levelSelectionPanel);
    hide(lockDialog);
}

void Levelselection::bannerModead() {
    playClickSound();
    Application::openLink("links.otherGame");
}

void Levelselection::banneradLevel() {
    playClickSound();
    Application::openLink("links.secondOtherGame");
}

void Levelselection::playClickSound() { menu::playOnce(*this, click); }
void Levelselection::playlvlclickSound() { menu::playOnce(*this, lvlclick); }

}  // namespace kerb
