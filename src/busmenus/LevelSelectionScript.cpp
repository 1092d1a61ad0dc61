/*
 * Runs the level list from a stored count of unlocked levels. On start it selects stunt mode,
 * makes the highest unlocked level current and opens that many buttons; a tap then overwrites the
 * current level and, after a short delay, requests the showroom. The lock state lives in the
 * buttons themselves: UnLockLevels sets their interactable flag, and LockedLevelClicked reads it
 * back to decide whether to explain the lock.
 */
#include "busmenus/LevelSelectionScript.h"

#include <algorithm>

#include "busmenus/BusMenuKit.h"
#include "menus/MenuObjects.h"
#include "menus/SceneNames.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb {

void LevelSelectionScript::describe(TypeBuilder<LevelSelectionScript>& t) {
    t.field("loading", &LevelSelectionScript::loading)
        .field("slider", &LevelSelectionScript::slider)
        .field("levelButton", &LevelSelectionScript::levelButton)
        .field("lockDialog", &LevelSelectionScript::lockDialog)
        .field("lockText", &LevelSelectionScript::lockText)
        .method("LevelButtonClicked", &LevelSelectionScript::LevelButtonClicked)
        .method("LockedLevelClicked", &LevelSelectionScript::LockedLevelClicked)
        .method("LoadBusSelection", &LevelSelectionScript::LoadBusSelection)
        .method("UnLockLevels", &LevelSelectionScript::UnLockLevels)
        .method("SelectButtonClicked", &LevelSelectionScript::SelectButtonClicked)
        .method("LikeButtonClicked", &LevelSelectionScript::LikeButtonClicked)
        .method("BackButtonClicked", &LevelSelectionScript::BackButtonClicked);
}

void LevelSelectionScript::onBegin() {
    keys::SelectedMode.write(keys::SelectedModeKey::stunt);
    busmenu::playMusic("LevelSelectionSound");
    Time::setTimeScale(1.f);
    // The count doubles as a 1-based level number: with 4 unlocked, level 4 becomes current and
    // buttons 0 to 3 open.
    const int n = keys::totalLevels.read();
    keys::CurrentLevel.write(n);
    UnLockLevels(n);
    if (keys::firsttime.read() == 0) logLine("here enter");
}

void LevelSelectionScript::UnLockLevels(int unlockedLevels) {
    // Negative counts become 0 before the cast; as a size_t, -1 would be huge and open the whole
    // list.
    const size_t open = static_cast<size_t>(std::max(unlockedLevels, 0));
    for (size_t i = 0; i < open && i < levelButton.size(); ++i) {
        Button* b = levelButton[i].get();
        // An empty slot is skipped but still uses up its index, so the buttons after it keep their
        // level numbers.
        if (!b) continue;
        if (Object* overlay = b->object().child(0)) overlay->setActive(false);
        b->interactable = true;
    }
}

void LevelSelectionScript::LevelButtonClicked(int level) {
    busmenu::click();
    // A button that passes a number past the list would start a level nobody can see.
    const int count = std::max(static_cast<int>(levelButton.size()), 1);
    // The button's index is 0-based and the stored level 1-based: index 4 stores level 5.
    keys::CurrentLevel.write(busmenu::boundIndex(level, count, "level button") + 1);
    // The string is the name describe() registers for the method, so rename the two together.
    invoke("LoadBusSelection", kTapDelay);
}

void LevelSelectionScript::LockedLevelClicked(int level) {
    // The sign is tested first, because the cast would turn a negative index into a large one.
    if (level < 0 || static_cast<size_t>(level) >= levelButton.size()) return;
    const Button* b = levelButton[static_cast<size_t>(level)].get();
    if (!b || b->interactable) return;
    busmenu::click();
    if (Text* t = lockText.get())
        t->text = "Finish level " + std::to_string(level) + " to open level " + std::to_string(level + 1) + ".";
    menu::show(lockDialog);
}

void LevelSelectionScript::LoadBusSelection() {
    menu::show(loading);
    SceneManager::get().loadSceneAsync(scenes::BusSelection);
}

void LevelSelectionScript::SelectButtonClicked() { busmenu::click(); }

void LevelSelectionScript::LikeButtonClicked() {
    keys::AlreadyRated.write(1);
    busmenu::click();
    Application::openLink("links.store");
}

void LevelSelectionScript::BackButtonClicked() {
    busmenu::click();
    menu::show(loading);
    SceneManager::get().loadSceneAsync(scenes::SecondMainMenu);
    busmenu::loadWithProgress(*this, std::string(scenes::SecondMainMenu), loading, slider);
}

}  // namespace kerb
