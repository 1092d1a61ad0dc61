/*
 * Looks the sound source up by object name and leaves the delayed menu request to a coroutine, so
 * a missing sound is logged but does not hold up the scene change.
 */
#include "menus/LoadingSync.h"

#include "menus/SceneNames.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/World.h"

namespace kerb {

void LoadingSync::describe(TypeBuilder<LoadingSync>&) {}

void LoadingSync::onBegin() {
    Object* o = world().find("SplashSound");
    AudioSource* s = o ? o->getComponent<AudioSource>() : nullptr;
    if (s)
        s->play();
    else
        logLine("loading scene has no SplashSound with an AudioSource: no sound");
    startRoutine(LoadingAsync());
}

Routine LoadingSync::LoadingAsync() {
    co_await wait(kHoldSeconds);
    SceneManager::get().loadSceneAsync(scenes::SecondMainMenu);
}

}  // namespace kerb
