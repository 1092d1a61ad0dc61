/*
 * Turns the stored outcome of the run that just ended into cash, labels, a panel and, for a career
 * level, progress. onCreate settles freeRoam_ first, because onBegin and the buttons branch on it.
 * onBegin then reads the store, writes the new balance and handles a crash or a completion. Scenes
 * hand data to each other through the stored keys, so a value the next scene needs has to be
 * written before that scene loads.
 */
#include "career/FinalGameOver.h"

#include <limits>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/AchievementsLeaderboard.h"
#include "services/AdsManager.h"
#include "menus/SceneNames.h"
#include "state/Keys.h"

namespace kerb {

// Registers the scene-set references and the button handlers by name. freeRoam_ is left out
// because onCreate works it out from the store.
void FinalGameOver::describe(TypeBuilder<FinalGameOver>& t) {
    t.field("crash", &FinalGameOver::crash)
        .field("crashTitle", &FinalGameOver::crashTitle)
        .field("crashReason", &FinalGameOver::crashReason)
        .field("levelComplete", &FinalGameOver::levelComplete)
        .field("loading", &FinalGameOver::loading)
        .field("earningTxt", &FinalGameOver::earningTxt)
        .field("timeTxt", &FinalGameOver::timeTxt)
        .field("timeRow", &FinalGameOver::timeRow)
        .field("earningRow", &FinalGameOver::earningRow)
        .field("completeTitle", &FinalGameOver::completeTitle)
        .field("dialog", &FinalGameOver::dialog)
        .field("levelCompleteClip", &FinalGameOver::levelCompleteClip)
        .field("CrashClip", &FinalGameOver::CrashClip)
        .field("click", &FinalGameOver::click)
        .field("next", &FinalGameOver::next)
        .method("Restart", &FinalGameOver::Restart)
        .method("Next", &FinalGameOver::Next)
        .method("mainMenu", &FinalGameOver::mainMenu)
        .method("rateusnow", &FinalGameOver::rateusnow)
        .method("rateuslater", &FinalGameOver::rateuslater);
}

namespace {
void setShown(const ObjectRef& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}
void setLabel(const ObjectRef& o, std::string s) {
    if (Object* p = o.get())
        if (Text* t = p->getComponent<Text>()) t->text = std::move(s);
}
}  // namespace

// Any stored value other than the free-roam scene name, an empty one included, counts as a career
// run.
bool FinalGameOver::fromFreeRoam() { return keys::PlayedScene.read() == scenes::FreeMode; }

std::string_view FinalGameOver::replayScene() const { return freeRoam_ ? scenes::FreeMode : scenes::GamePlay; }

void FinalGameOver::onCreate() {
    freeRoam_ = fromFreeRoam();
    // After free roam NEXT is another run, whatever career level is stored.
    if (!freeRoam_ && keys::Level.read() == kLastLevel) setShown(next, false);
}

void FinalGameOver::onBegin() {
    // Lifts a listener pause that may still be set, so that the result clips below can be heard.
    AudioListener::setPause(false);
    const int earning = keys::Earning.read();
    // A stored balance near the integer limit (an edited save) must not wrap round.
    const long long total = static_cast<long long>(keys::TotalEarning.read()) + earning;
    // The sum is made in long long so the test sees the true value: 2147483600 + 150 = 2147483750
    // is above the int limit of 2147483647, and the stored balance then stays as it was.
    if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min())
        Log::line("TotalEarning is at its limit; earning not added");
    else
        keys::TotalEarning.write(static_cast<int>(total));
    setLabel(timeTxt, " " + std::to_string(keys::Time.read()) + " Sec");
    if (freeRoam_) {
        centreEarningRow();
        // Without a row object only the label itself is hidden, so the career time never shows
        // after a free-roam run.
        setShown(timeRow.get() ? timeRow : timeTxt, false);
        if (Text* t = completeTitle.get()) t->text = "RUN COMPLETE";
    }
    setLabel(earningTxt, std::to_string(earning));
    // An outcome that matches neither case below opens no panel, though the earning has been
    // credited and the labels are set by then.
    const std::string outcome = keys::GameOver.read();
    if (outcome == keys::GameOverKey::crash) {
        AdsManager::request(&AdsManager::ShowAdmob_EngineAds);
        playCrashSound();
        setShown(crash, true);
        const auto [title, line] = crashTexts(keys::CrashReason.read());
        if (Text* t = crashTitle.get()) t->text = title;
        if (Text* t = crashReason.get()) t->text = line;
    }
    if (outcome == keys::GameOverKey::levelComplete) {
        AchievementsLeaderboard::request(&AchievementsLeaderboard::SubmitLeaderboard, 0);
        playCompleteSound();
        setShown(levelComplete, true);
        // The stored "Level" is the last career level chosen, not what was just driven.
        if (freeRoam_) return;
        const int level = keys::Level.read();
        const int unlocked = keys::UnlockedLevel.read();
        // Only completing the newest unlocked level moves the limit: with 5 unlocked, finishing
        // level 5 stores 6, while replaying level 3 changes nothing. The limit test keeps the + 1
        // from overflowing.
        if (unlocked == level && unlocked < std::numeric_limits<int>::max()) keys::UnlockedLevel.write(unlocked + 1);
        // Levels 3, 6 and 9 pass the remainder test. A stored 0 would pass it too, hence the level
        // > 0 part.
        if (level > 0 && level % 3 == 0 && keys::RateUs.read() == 0) {
            setShown(dialog, true);
            keys::Rateus.write(1);
        }
        if (level == 1) AchievementsLeaderboard::request(&AchievementsLeaderboard::SubmitAchievement, 0);
        else if (level == 5) AchievementsLeaderboard::request(&AchievementsLeaderboard::SubmitAchievement, 1);
    }
}

void FinalGameOver::Restart() {
    playclickSound();
    setShown(loading, true);
    AdsManager::request(&AdsManager::ShowApplovin_Admob);
    startRoutine(Wait());
}

// The wait leaves the loading panel on screen for a while. The destination comes from freeRoam_,
// not from a fresh read of the store.
Routine FinalGameOver::Wait() {
    co_await wait(2.0);
    SceneManager::get().loadScene(replayScene());
}

// For a career run the stored level is raised before the load, because HudCameraScript reads it
// when GamePlay is created. Free roam skips this and leaves the career level alone.
void FinalGameOver::Next() {
    playclickSound();
    AdsManager::request(&AdsManager::ShowFacebook_Applovin);
    if (!freeRoam_) {
        const int level = keys::Level.read();
        // From level 10 on there is nothing to go to: it returns before the loading panel is shown
        // or a routine started.
        if (level > kLastLevel - 1) return;
        keys::Level.write(level + 1);
    }
    setShown(loading, true);
    startRoutine(Wait2());
}

Routine FinalGameOver::Wait2() {
    co_await wait(2.0);
    SceneManager::get().loadSceneAsync(replayScene());
}

void FinalGameOver::mainMenu() {
    playclickSound();
    AdsManager::request(&AdsManager::ShowEngineAds_Admob);
    setShown(loading, true);
    startRoutine(Wait1());
}

Routine FinalGameOver::Wait1() {
    co_await wait(2.0);
    SceneManager::get().loadSceneAsync(scenes::MainMenu);
}

// Shifts the row by half the vertical gap between the two rows. The shift is added to the current
// position, so a second call would move the row again; onBegin calls it once.
void FinalGameOver::centreEarningRow() {
    // Alone, the earning row stands midway between where the two rows stood.
    Object* t = timeRow.get();
    Object* e = earningRow.get();
    RectTransform* tr = t ? t->getComponent<RectTransform>() : nullptr;
    RectTransform* er = e ? e->getComponent<RectTransform>() : nullptr;
    if (!tr || !er) return;
    const UiFrame f = er->frame();
    // The scale is a divisor below, so a zero or negative one leaves the row where it is.
    if (f.scale <= 0.f) return;
    // Screen distances become canvas units before halving: rows 80 pixels apart at scale 2 are 40
    // units apart, so the row moves 20.
    er->anchoredPosition.y += (tr->screenCenter().y - er->screenCenter().y) / f.scale / 2.f;
}

void FinalGameOver::rateusnow() {
    playclickSound();
    Application::openLink("links.store");
    // onBegin offers the dialog only while this key is 0, so setting it ends the offers on this
    // screen.
    keys::RateUs.write(1);
    // The main menus ask until this is set: a player who rated here is not asked there again.
    keys::AlreadyRated.write(1);
    setShown(dialog, false);
}

void FinalGameOver::rateuslater() {
    playclickSound();
    setShown(dialog, false);
}

// Plays through the audio source on this same object; without one the screen stays silent but
// works.
void FinalGameOver::playOnce(const AudioClip& clip) {
    if (AudioSource* s = object().getComponent<AudioSource>()) s->playOneShot(clip);
}
void FinalGameOver::playclickSound() { playOnce(click); }
// The fallback shares the crash title, but its line names no cause because none is known.
std::pair<std::string, std::string> FinalGameOver::crashTexts(std::string_view reason) {
    if (reason == keys::CrashReasonKey::fellOff) return {"OFF THE TRACK!", "The car fell off the track."};
    if (reason == keys::CrashReasonKey::crashed) return {"CRASHED!", "The car hit an obstacle."};
    return {"CRASHED!", "The level ended."};
}

void FinalGameOver::playCrashSound() { playOnce(CrashClip); }
void FinalGameOver::playCompleteSound() { playOnce(levelCompleteClip); }

}  // namespace kerb
