#pragma once
// The main menu of the bus menus: shows the family's cash, asks for a rating every third visit
// until the player has rated, opens the privacy and daily-reward panels and the store links,
// confirms quitting (also on the back key, once nothing else is open over the menu) and starts
// play on the level list behind a progress bar. It also starts time again, since the pause menus of the driving scene come back here
// with time stopped.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class BackKey;
class Slider;
class Text;

class MainMenuScriptNew : public Component {
public:
    ObjectRef RateUsDialog;
    ObjectRef pp;
    ObjectRef ExitDialog;
    ObjectRef dailyreward;
    ObjectRef canvadaily;
    ObjectRef loading;
    Ref<Text> score;
    Ref<Slider> slider;
    /// The scene's back key, switched off in the scene: this menu asks it first, so an open
    /// dialog or panel closes before the key asks to quit.
    Ref<BackKey> backKey;

    /// The rating dialog shows on visits whose count is a multiple of this.
    static constexpr int kRateEvery = 3;

    void onCreate() override;
    void onEnable() override;
    void onBegin() override;
    void onFrame() override;

    // Buttons.
    void PlayButtonClicked();
    void ShowRateDialog();
    void LikeButtonClicked();
    void LaterButtonClicked();
    void ShowppDialog();
    void Showdailyreward();
    void NewGameButtonClicked();
    void MoreAppsButtonClicked();
    void ShowExitDialog();
    void QuitButtonClicked();
    void ExitYesButtonClicked();
    void ExitNoButtonClicked();

    static void describe(TypeBuilder<MainMenuScriptNew>& t);
};

}  // namespace kerb
