#pragma once
// The bus showroom: five buses browsed with two arrows, bus 1 always owned and the others bought
// once with the family's cash ("UserCash"; ownership in "Bus2Status" ... "Bus5Status"). Selecting
// an owned bus stores it in "SelectedBus" and starts the driving scene for the stored mode. A
// reward dialog credits cash, and two ways lead back.
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Slider;
class Text;

class BusSelectionScriptNew : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;
    Ref<Text> cashText;
    ObjectRef BuyButton;
    ObjectRef Locked;
    /// Element k is the price of bus k + 2.
    std::vector<int> busPrices;
    Ref<Text> BusPriceText;
    ObjectRef BuyDialog;
    ObjectRef NotEnoughCashDialog;
    ObjectRef leftButton, rightButton;
    ObjectRef Bus1, Bus2, Bus3, Bus4, Bus5;
    ObjectRef busInfo1, busInfo2, busInfo3, busInfo4, busInfo5;
    ObjectRef reward_dial;
    /// The bus in view, 1 to 5.
    int currentBus = 1;

    static constexpr int kBuses = 5;
    /// Cash the reward dialog's button adds.
    static constexpr int kReward = 100;
    /// Seconds (scaled) the main camera's intro animation runs before it is switched off.
    static constexpr double kIntroSeconds = 1.5;

    void onBegin() override;
    void onFrame() override;

    // Buttons.
    void LeftButtonClicked();
    void RightButtonClicked();
    void BuyButtonClicked();
    void YesButtonClickedBuyDialog();
    void NoButtonClickedBuyDialog();
    void OkButtonNotEnoughCash();
    void SelectButtonClicked();
    void loadGamaplay();
    void rewardButtonClicked();
    void VideoButtonClicked();
    void BackButtonClicked();
    void BackButtonClickedMENU();
    void LikeButtonClicked();
    void TurnOffAnimator();
    void nextButtonClicked() {}

    /// Price of bus `n` (2 to 5) from busPrices; a bus past the list costs the first price.
    int priceOf(int n) const;
    /// Whether bus `n` is owned: bus 1 always, the others once their status key reads 1.
    static bool owned(int n);

    static void describe(TypeBuilder<BusSelectionScriptNew>& t);

private:
    std::array<ObjectRef*, kBuses> buses();
    std::array<ObjectRef*, kBuses> infos();
    void browseTo(int n);
    void statusStep(int n);
    void showBrowseControls();
    void showCash();
    Routine StopIntro();
};

}  // namespace kerb
