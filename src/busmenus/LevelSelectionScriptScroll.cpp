/*
 * Turns a tap on a level card into a stored 1-based level and a direct load of the environment
 * screen, with no delay and no progress bar. Starting the scene also sets time running at normal
 * speed.
 */
#include "busmenus/LevelSelectionScriptScroll.h"

#include "busmenus/BusMenuKit.h"
#include "menus/SceneNames.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "state/Keys.h"

namespace kerb {

void LevelSelectionScriptScroll::describe(TypeBuilder<LevelSelectionScriptScroll>& t) {
    t.method("LevelButtonClicked", &LevelSelectionScriptScroll::LevelButtonClicked)
        .method("BackButtonClicked", &LevelSelectionScriptScroll::BackButtonClicked);
}

void LevelSelectionScriptScroll::onBegin() {
    Time::setTimeScale(1.f);
    (void)keys::totalLevels.read();
}

void LevelSelectionScriptScroll::LevelButtonClicked(int level) {
    busmenu::click();
    // Index 0 stores level 1 and index 9 stores level 10, the last one within kLevels.
    keys::CurrentLevel.write(busmenu::boundIndex(level, kLevels, "level button") + 1);
    // The picture is optional: without the object or its Image, the load still goes ahead.
    if (Object* o = World::get().find("Loading"))
        if (Image* img = o->getComponent<Image>()) img->setEnabled(true);
    SceneManager::get().loadScene(scenes::EnvironmentSelection);
}

void LevelSelectionScriptScroll::BackButtonClicked() {
    busmenu::click();
    SceneManager::get().loadScene(scenes::SecondMainMenu);
}

}  // namespace kerb
