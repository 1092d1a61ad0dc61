/*
 * Handles the buttons of a bus level's two end dialogs. Each handler clicks, puts the time scale
 * back to 1 and leaves through leaveWithProgress with its dialog's loading panel and slider. The
 * dialogs hand the next level on through the stored CurrentLevel key, which only the next button
 * changes.
 */
#include "busdrive/GameCompleteScript.h"

#include "busdrive/BusObjects.h"
#include "busdrive/PauseMenuScript.h"
#include "menus/SceneNames.h"
#include "platform/core/Time.h"
#include "platform/ui/Slider.h"
#include "state/Keys.h"

namespace kerb {


void GameCompleteScript::describe(TypeBuilder<GameCompleteScript>& t) {
    t.field("loading", &GameCompleteScript::loading)
        .field("slider", &GameCompleteScript::slider)
        .field("currentLevel", &GameCompleteScript::currentLevel)
        .method("NextButtonClicked", &GameCompleteScript::NextButtonClicked)
        .method("HomeButtonClicked", &GameCompleteScript::HomeButtonClicked);
}

// Finishing level 9 stores 10 and loads GamePlay. Finishing level 10 stores 11, which is past
// kLastLevel, and goes to SecondMainMenu; GameplayScript::onBegin brings such a number back into
// its list.
void GameCompleteScript::NextButtonClicked() {
    bus::playButtonClick();
    Time::setTimeScale(1.f);
    currentLevel = keys::CurrentLevel.read(keys::CurrentLevel.forCompleteDialog) + 1;
    // Must be stored before leaving, because the next level reads the key when it begins.
    keys::CurrentLevel.write(currentLevel);
    leaveWithProgress(*this, loading, slider,
                      std::string(currentLevel > kLastLevel ? scenes::SecondMainMenu : scenes::GamePlay));
}

void GameCompleteScript::HomeButtonClicked() {
    bus::playButtonClick();
    // The time scale is global, so a stopped or slowed one would otherwise outlast the level.
    Time::setTimeScale(1.f);
    leaveWithProgress(*this, loading, slider, std::string(scenes::SecondMainMenu));
}

void GameFailScript::describe(TypeBuilder<GameFailScript>& t) {
    t.field("loading", &GameFailScript::loading)
        .field("slider", &GameFailScript::slider)
        .method("RestartButtonClicked", &GameFailScript::RestartButtonClicked)
        .method("HomeButtonClicked", &GameFailScript::HomeButtonClicked);
}

// CurrentLevel is left alone, so a failed level does not move the player on.
void GameFailScript::RestartButtonClicked() {
    Time::setTimeScale(1.f);
    bus::playButtonClick();
    leaveWithProgress(*this, loading, slider, "");
}

void GameFailScript::HomeButtonClicked() {
    bus::playButtonClick();
    Time::setTimeScale(1.f);
    leaveWithProgress(*this, loading, slider, std::string(scenes::SecondMainMenu));
}

}  // namespace kerb
