#pragma once
// The mode panel of the bus menus: the quick city drive goes straight to the bus showroom
// ("SelectedMode" 1), the career goes through the level list ("SelectedMode" 2), and the town
// tour is the city drive by way of the environment screen. Each choice is written before the
// load starts, so the next scene reads it in its own start-up.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Slider;

class ModeSelectionScript : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;

    void onBegin() override;

    // Buttons.
    void cityStuntMode();
    void StuntMode();
    /// The city drive with a choice of town first: "SelectedMode" 1, then the environment screen.
    void EnvironmentMode();
    void backbuttonclicked();
    void LikeButtonClicked();

    static void describe(TypeBuilder<ModeSelectionScript>& t);

private:
    void LoadBusSelection();
    void LoadLevelSelection();
    void LoadEnvironmentSelection();
    void LoadMainMenu();
};

}  // namespace kerb
