/*
 * Pauses by stopping the game clock behind a dialog, and leaves by showing an image and then
 * loading a scene directly.
 */
#include "busdrive/newpause.h"

#include "busdrive/BusObjects.h"
#include "menus/SceneNames.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace kerb {


void newpause::describe(TypeBuilder<newpause>& t) {
    t.field("pausedialoug", &newpause::pausedialoug)
        .field("loadingimg", &newpause::loadingimg)
        .method("pausebtn", &newpause::pausebtn)
        .method("resumebtn", &newpause::resumebtn)
        .method("Restartbtn", &newpause::Restartbtn)
        .method("menu", &newpause::menu);
}

void newpause::pausebtn() {
    bus::show(pausedialoug);
    Time::setTimeScale(0.f);
}

void newpause::resumebtn() {
    bus::hide(pausedialoug);
    // Full speed, not the scale from before the pause; if StuntSlowMotion still has istimescale
    // set, its next frame lowers 1 to 0.2 again.
    Time::setTimeScale(1.f);
}

void newpause::Restartbtn() {
    bus::show(loadingimg);
    SceneManager::get().loadScene(SceneManager::get().activeIndex());
}

void newpause::menu() {
    bus::show(loadingimg);
    SceneManager::get().loadScene(scenes::SecondMainMenu);
}

}  // namespace kerb
