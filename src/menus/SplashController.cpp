#include "menus/SplashController.h"

#include "menus/SceneNames.h"
#include "platform/core/Application.h"
#include "platform/core/SceneManager.h"

namespace kerb {

void SplashController::describe(TypeBuilder<SplashController>& t) {
    // Registered so the scheduled call can reach it by name.
    t.method("LoadSplash", &SplashController::LoadSplash);
}

void SplashController::onBegin() {
    Application::setSleepTimeout(SleepTimeout::Never);
    invoke("LoadSplash", kHoldSeconds);
}

void SplashController::LoadSplash() { SceneManager::get().loadSceneAsync(scenes::MainMenu); }

}  // namespace kerb
