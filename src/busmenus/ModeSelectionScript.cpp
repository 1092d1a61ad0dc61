/*
 * Maps each mode button to a stored mode and a next scene, then hands the load to one of four
 * private helpers. The helpers share the same loading panel and slider and differ in nothing but
 * the scene they name. The mode alone doesn't tell the next scene which route was taken, since two
 * of the buttons store the same value.
 */
#include "busmenus/ModeSelectionScript.h"

#include "busmenus/BusMenuKit.h"
#include "menus/SceneNames.h"
#include "platform/core/Application.h"
#include "platform/ui/Slider.h"
#include "state/Keys.h"

namespace kerb {

void ModeSelectionScript::describe(TypeBuilder<ModeSelectionScript>& t) {
    t.field("loading", &ModeSelectionScript::loading)
        .field("slider", &ModeSelectionScript::slider)
        .method("cityStuntMode", &ModeSelectionScript::cityStuntMode)
        .method("StuntMode", &ModeSelectionScript::StuntMode)
        .method("EnvironmentMode", &ModeSelectionScript::EnvironmentMode)
        .method("backbuttonclicked", &ModeSelectionScript::backbuttonclicked)
        .method("LikeButtonClicked", &ModeSelectionScript::LikeButtonClicked);
}

void ModeSelectionScript::onBegin() { busmenu::playMusic("ModeSelectionSound"); }

void ModeSelectionScript::cityStuntMode() {
    keys::SelectedMode.write(keys::SelectedModeKey::cityStunt);
    busmenu::click();
    LoadBusSelection();
}

void ModeSelectionScript::StuntMode() {
    keys::SelectedMode.write(keys::SelectedModeKey::stunt);
    busmenu::click();
    LoadLevelSelection();
}

// Stores the same mode as cityStuntMode; the difference is the route, which passes through the
// environment screen before the showroom.
void ModeSelectionScript::EnvironmentMode() {
    keys::SelectedMode.write(keys::SelectedModeKey::cityStunt);
    busmenu::click();
    LoadEnvironmentSelection();
}

// Writes no mode, so the one chosen earlier stays stored.
void ModeSelectionScript::backbuttonclicked() {
    busmenu::click();
    LoadMainMenu();
}

void ModeSelectionScript::LikeButtonClicked() {
    // Sets the same flag as the main menu's Like button, so a tap here also ends the rating prompt
    // there.
    keys::AlreadyRated.write(1);
    Application::openLink("links.store");
}

// The scene name is turned into a std::string for loadWithProgress, here and in the three helpers
// below.
void ModeSelectionScript::LoadBusSelection() {
    busmenu::loadWithProgress(*this, std::string(scenes::BusSelection), loading, slider);
}
void ModeSelectionScript::LoadLevelSelection() {
    busmenu::loadWithProgress(*this, std::string(scenes::LevelSelection), loading, slider);
}
void ModeSelectionScript::LoadEnvironmentSelection() {
    busmenu::loadWithProgress(*this, std::string(scenes::EnvironmentSelection), loading, slider);
}
void ModeSelectionScript::LoadMainMenu() {
    busmenu::loadWithProgress(*this, std::string(scenes::SecondMainMenu), loading, slider);
}

}  // namespace kerb
