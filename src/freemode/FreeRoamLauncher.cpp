/*
 * Runs two ways into free roam. A press of the button gives its feedback at once, then leaves the
 * scene change to the Wait routine, which holds for kLoadDelay and loads in the background.
 * TutorialFinished skips the wait: it records completion, hands over the score and loads directly.
 */
#include "freemode/FreeRoamLauncher.h"

#include "freemode/GetPoints.h"
#include "menus/SceneNames.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "services/AdsManager.h"
#include "state/Keys.h"

namespace kerb {


void FreeRoamLauncher::describe(TypeBuilder<FreeRoamLauncher>& t) {
    t.field("loading", &FreeRoamLauncher::loading)
        .field("click", &FreeRoamLauncher::click)
        .method("FreeRoam", &FreeRoamLauncher::FreeRoam)
        .method("TutorialFinished", &FreeRoamLauncher::TutorialFinished);
}

void FreeRoamLauncher::FreeRoam() {
    if (AudioSource* s = object().getComponent<AudioSource>()) s->playOneShot(click);
    AdsManager::request(&AdsManager::HideBanner);
    if (Object* l = loading.get()) l->setActive(true);
    startRoutine(Wait());
}

Routine FreeRoamLauncher::Wait() {
    co_await wait(kLoadDelay);
    SceneManager& sm = SceneManager::get();
    // The tutorial is picked only while its key still reads 0 and the scene list has it; a
    // negative index falls through to free roam.
    const bool tutorial = keys::TutorialDone.read() == 0 && sm.indexOf(scenes::Tutorial) >= 0;
    sm.loadSceneAsync(tutorial ? scenes::Tutorial : scenes::FreeMode);
}

void FreeRoamLauncher::TutorialFinished() {
    keys::TutorialDone.write(1);
    // What the player scored on the way goes on with them, said so on arrival (PointsLabel).
    if (const GetPoints* points = GetPoints::instance.get()) GetPoints::carryOver(points->score);
    // A tuto prompt leaves time at 0 and sound paused until it is dismissed, so both are reset
    // before the next scene.
    Time::setTimeScale(1.f);
    AudioListener::setPause(false);
    SceneManager::get().loadScene(scenes::FreeMode);
}

}  // namespace kerb
