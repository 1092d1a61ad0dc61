#pragma once
// The main menu panel of the main menu scene: Play opens the showroom; the panel also asks for a
// banner, asks now and then for a store rating (every third opening until the player has rated),
// opens the store, developer, privacy and other-game pages, the leaderboard and achievements
// screens, and offers to quit while the back key is held.
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MainMenu : public Component {
public:
    ObjectRef vcam;
    ObjectRef VehicleSelction;
    ObjectRef MainMenupanel;
    ObjectRef vehicleselectionscript;
    ObjectRef mainmenuscript;
    ObjectRef cars;
    AudioClip click;
    ObjectRef exitdialoge;
    ObjectRef RateUsDialog;

    /// The rating dialog shows on openings that are a multiple of this.
    static constexpr int kRateEvery = 3;

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;

    // Buttons.
    void Play();
    void RateUsButton();
    void RateUsLink();
    void laterDialogButton();
    void ShowRateDialog();
    void InHouseAd();
    void MoreAppsButton();
    void PP();
    void ShowLeaderBoard();
    void ShowAchievement();
    void ExitDialogYesButton();
    void ExitDialogNoButton();
    void Exit();

    static void describe(TypeBuilder<MainMenu>& t);

private:
    void playClickSound();
};

}  // namespace kerb
