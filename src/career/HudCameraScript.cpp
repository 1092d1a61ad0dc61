/*
 * Runs a GamePlay session from creation to the stored result. onCreate picks career or free
 * driving from the store, then leads, directly or through the instructions panel, into
 * OnclickInfo, which starts a chain of routines: two, three, Go and HideShow, each starting the
 * next. onFrame drives the level clock and the reset key. The controls object doubles as state: it
 * is hidden until the countdown ends, while paused and after the finish, and the reset key obeys
 * it. LevelComplete and LevelFailed write the keys FinalGameOver reads, then change scene.
 */
#include "career/HudCameraScript.h"

#include <fmt/format.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "platform/ui/Text.h"
#include "services/AdsManager.h"
#include "menus/SceneNames.h"
#include "state/Keys.h"
#include "vehicle/VehicleNitro.h"

namespace kerb {

void HudCameraScript::describe(TypeBuilder<HudCameraScript>& t) {
    t.field("pauseMenu", &HudCameraScript::pauseMenu)
        .field("mytime", &HudCameraScript::mytime)
        .field("timeRemaning", &HudCameraScript::timeRemaning)
        .field("click", &HudCameraScript::click)
        .field("count_s", &HudCameraScript::count_s)
        .field("nitrobuttonsound", &HudCameraScript::nitrobuttonsound)
        .field("Loading", &HudCameraScript::Loading)
        .field("loaderspawnobj", &HudCameraScript::loaderspawnobj)
        .field("levelpref", &HudCameraScript::levelpref)
        .field("levels", &HudCameraScript::levels)
        .field("controls", &HudCameraScript::controls)
        .field("counter", &HudCameraScript::counter)
        .field("GoText", &HudCameraScript::GoText)
        .field("info", &HudCameraScript::info)
        .field("env2", &HudCameraScript::env2)
        .field("nitrobutton", &HudCameraScript::nitrobutton)
        .field("nitroGauge", &HudCameraScript::nitroGauge)
        .field("timerPanel", &HudCameraScript::timerPanel)
        .field("finishBanner", &HudCameraScript::finishBanner)
        .method("OnclickInfo", &HudCameraScript::OnclickInfo)
        .method("pauseFunction", &HudCameraScript::pauseFunction)
        .method("resumeFunction", &HudCameraScript::resumeFunction)
        .method("restart", &HudCameraScript::restart)
        .method("Menu", &HudCameraScript::Menu)
        .method("LevelComplete", &HudCameraScript::LevelComplete)
        .method("LevelFailed", &HudCameraScript::LevelFailed)
        .method("NitroButtonClickedDown", &HudCameraScript::NitroButtonClickedDown)
        .method("NitroButtonClickedUp", &HudCameraScript::NitroButtonClickedUp)
        .method("TimeCalcultion", &HudCameraScript::TimeCalcultion)
        .method("ResetVehicle", &HudCameraScript::ResetVehicle)
        .method("ShowFinish", &HudCameraScript::ShowFinish);
}

namespace {
// Designer-set objects may be left empty in a scene: skip them instead of failing.
void show(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(true);
}
void hide(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(false);
}
void setText(const Ref<Text>& label, std::string s) {
    if (Text* t = label.get()) t->text = std::move(s);
}
}  // namespace

std::string HudCameraScript::timerLabel(float seconds) {
    // For 125.8 seconds n is 125, which gives "2:05"; 59.9 stays below the minute and gives
    // "59Sec".
    const int n = static_cast<int>(seconds);  // toward zero
    if (seconds < 60.f) return fmt::format("{}Sec", n);
    return fmt::format("{}:{:02}", n / 60, n % 60);
}

const LevelInfo* HudCameraScript::currentLevel() const {
    // Levels count from 1 and the vector from 0, so level 1 is levels[0]. A 0, a negative number
    // or one past the end gives nullptr, which callers have to check.
    if (levelpref < 1 || levelpref > static_cast<int>(levels.size())) return nullptr;
    return &levels[levelpref - 1];
}

void HudCameraScript::onCreate() {
    // Set before anything else, so that code reaching the controller through instance finds it
    // during the rest of the setup.
    instance = this;
    show(Loading);
    hide(controls);
    const int mode = keys::modeSelect.read();
    hide(nitroGauge);
    if (mode == keys::ModeSelectKey::freeDriving) startFreeDriving();
    // LStart may set noRoute_, which the fallback test below reads, so it has to run before that
    // test.
    if (mode == keys::ModeSelectKey::career) LStart();
    // No level to build (nothing chosen, or a level this scene has no route for) would leave
    // the car falling through an empty world: drive in the free-driving world instead.
    if (mode != keys::ModeSelectKey::freeDriving && (mode != keys::ModeSelectKey::career || noRoute_)) {
        Log::line(fmt::format("GamePlay has no level to build (modeSelect {}, Level {}): free driving instead", mode,
                              keys::Level.read()));
        startFreeDriving();
    }
    // Every start hides the panel, with or without a route: left up, it sits above the
    // instructions and takes their OK tap, and the countdown would never start.
    hide(Loading);
    // A nonzero value means the instructions were shown before, so the countdown starts at once.
    // Otherwise the panel opens and the countdown waits for OnclickInfo to be called from it.
    if (keys::info.read() != 0) {
        OnclickInfo();
        return;
    }
    show(info);
    keys::info.write(1);
}

// Serves both the chosen mode and the fallback for a career level without a route, so it must also
// work after LStart has returned early.
void HudCameraScript::startFreeDriving() {
    show(env2);
    hide(loaderspawnobj);
    hide(Loading);
    show(nitrobutton);
    show(nitroGauge);
    hide(timerPanel);  // no clock runs: a still "0 Sec" would only puzzle
}

void HudCameraScript::LStart() {
    // A restart from the pause menu leaves the listener paused; this lifts it when the level is
    // set up again.
    AudioListener::setPause(false);
    hide(controls);
    levelpref = keys::Level.read();
    // Keeps the screen from dimming or locking during a level.
    Application::setSleepTimeout(SleepTimeout::Never);
    // Only the chosen level is built: the others stay unbuilt entries in the scene.
    if (levelpref >= 1 && levelpref <= static_cast<int>(levels.size())) buildReferenced(*this, "levels", levelpref - 1);
    // Looked up only after levelpref is read, since currentLevel works from that member and not
    // from the store.
    const LevelInfo* level = currentLevel();
    if (!level) {
        // A stored level this scene has no route for: no timer; onCreate says so and drives freely.
        noRoute_ = true;
        return;
    }
    // The route is found as the parent of its end point, so the end point has to sit directly
    // under the route's root object; without a parent nothing is switched on.
    if (Object* end = level->EndPoint.get())
        if (Object* route = end->parent()) route->setActive(true);
    setText(timeRemaning, fmt::format(" {} Sec", static_cast<int>(mytime)));
    mytime = level->levelTime;
    hide(Loading);
}

void HudCameraScript::OnclickInfo() {
    playClickSound();
    hide(info);
    startRoutine(two());
}

// First link of the countdown. Each link waits one real second before it acts, so "2" shows after
// 1 second, "1" after 2, "GO!" after 3, and the controls come after 4. Real time keeps it going
// whatever the time scale is.
Routine HudCameraScript::two() {
    co_await waitRealtime(1.0);
    counting();
    hide(Loading);
    setText(GoText, "2");
    startRoutine(three());
}

Routine HudCameraScript::three() {
    co_await waitRealtime(1.0);
    counting();
    setText(GoText, "1");
    startRoutine(Go());
}

Routine HudCameraScript::Go() {
    co_await waitRealtime(1.0);
    counting();
    setText(GoText, "GO!");
    startRoutine(HideShow());
}

// Hands the car over: this is where the controls hidden in onCreate appear, which also brings the
// reset key to life. GoText is hidden separately, so it goes even if it does not sit under
// counter.
Routine HudCameraScript::HideShow() {
    co_await waitRealtime(1.0);
    if (Text* t = GoText.get()) t->object().setActive(false);
    hide(counter);
    show(controls);
}

void HudCameraScript::onFrame() {
    // The noRoute_ test matters because the stored mode still says career when the fallback to
    // free driving was taken.
    if (keys::modeSelect.read() == keys::ModeSelectKey::career && !noRoute_) TimeCalcultion();
    // The key works while the player drives, as the button does (both live with the controls).
    const Object* c = controls.get();
    // Hidden controls block the key during the countdown and after the finish; the time scale test
    // blocks it during a pause as well.
    if (Input::keyDown("r") && c && c->activeInHierarchy() && Time::timeScale() > 0.f) ResetVehicle();
}

void HudCameraScript::ShowFinish() {
    hide(controls);
    show(finishBanner);
}

// Returns before the click sound when there is no tagged player or it lacks the input component,
// so a click is heard only when a reset is really asked for.
void HudCameraScript::ResetVehicle() {
    Object* player = world().findWithTag("Player");
    auto* in = player ? player->getComponent<VehicleStandardInput>() : nullptr;
    if (!in) return;
    playClickSound();
    in->ResetCar();
}

void HudCameraScript::TimeCalcultion() {
    // A negative time stops the clock and leaves the label at its last text.
    if (mytime < 0.f) return;
    mytime += Time::delta();
    setText(timeRemaning, timerLabel(mytime));
}

// Every key is written before the scene loads, because FinalGameOver reads them as it starts. The
// time is cut to whole seconds, so 83.9 is stored as 83. CrashReason is emptied so that no earlier
// crash text lingers, and PlayedScene marks the run as a career level.
void HudCameraScript::LevelComplete() {
    keys::Earning.write(kLevelEarning);
    keys::Time.write(static_cast<int>(mytime));
    hide(controls);
    keys::GameOver.write(keys::GameOverKey::levelComplete);
    keys::CrashReason.write("");
    keys::PlayedScene.write(scenes::GamePlay);
    SceneManager::get().loadScene(scenes::GameOver);
}

// Stores a zero earning, so the result screen adds nothing to the balance. CrashReason is left
// untouched: the screen words the crash from whatever reason is stored by then.
void HudCameraScript::LevelFailed() {
    hide(controls);
    keys::Earning.write(0);
    keys::Time.write(0);
    keys::GameOver.write(keys::GameOverKey::crash);
    keys::PlayedScene.write(scenes::GamePlay);
    SceneManager::get().loadScene(scenes::GameOver);
}

void HudCameraScript::pauseFunction() {
    playClickSound();
    hide(controls);
    // Stops game time; the zero scale also disables the reset key in onFrame.
    Time::setTimeScale(0.f);
    AudioListener::setPause(true);
    show(pauseMenu);
}

// Undoes each step of pauseFunction: controls, sound, menu and time scale. A step added to one has
// to be matched in the other.
void HudCameraScript::resumeFunction() {
    playClickSound();
    show(controls);
    AudioListener::setPause(false);
    hide(pauseMenu);
    Time::setTimeScale(1.f);
}

void HudCameraScript::restart() {
    playClickSound();
    AdsManager::request(&AdsManager::ShowApplovin_Admob);
    // Undoes the zero scale set by pauseFunction before the timed wait and the scene change that
    // follow.
    Time::setTimeScale(1.f);
    show(Loading);
    startRoutine(Wait());
}

// Reloads the same scene. The stored mode and level are not touched here, so onCreate builds the
// same session again.
Routine HudCameraScript::Wait() {
    co_await wait(2.0);
    SceneManager::get().loadSceneAsync(scenes::GamePlay);
}

void HudCameraScript::Menu() {
    playClickSound();
    AdsManager::request(&AdsManager::ShowEngineAds_Admob);
    // As in restart, game time has to run again before the wait and the load.
    Time::setTimeScale(1.f);
    show(Loading);
    startRoutine(menuWait());
}

Routine HudCameraScript::menuWait() {
    co_await wait(2.0);
    SceneManager::get().loadSceneAsync(scenes::MainMenu);
}

// Pairs with NitroButtonClickedUp: the sound and the nitro run from press to release, so a press
// needs its release to end them. The add-on is looked up anew each time and no pointer is kept.
void HudCameraScript::NitroButtonClickedDown() {
    // The nitro add-on is optional in a scene: the HUD works without it.
    if (VehicleNitro* nitro = world().findComponent<VehicleNitro>()) nitro->NitroButtonClickedDown1();
    if (AudioSource* s = nitrobuttonsound.get()) s->play();
}

void HudCameraScript::NitroButtonClickedUp() {
    if (VehicleNitro* nitro = world().findComponent<VehicleNitro>()) nitro->NitroButtonClickedUp1();
    // Stops the sound even when no nitro add-on is found, matching the press, which starts it on
    // the same terms.
    if (AudioSource* s = nitrobuttonsound.get()) s->stop();
}

// Uses the audio source on this object, separate from nitrobuttonsound, so stopping the nitro
// sound need not cut off clicks or countdown beeps.
void HudCameraScript::playOnce(const AudioClip& clip) {
    if (AudioSource* s = object().getComponent<AudioSource>()) s->playOneShot(clip);
}

void HudCameraScript::playClickSound() { playOnce(click); }
void HudCameraScript::counting() { playOnce(count_s); }

}  // namespace kerb
