#pragma once
// The showroom of the main menu scene: browse the vehicles with two arrows, buy locked ones with
// career cash ("TotalEarning"), confirm an owned one ("Vehicle", "texture") and go on to the mode
// panel. Vehicle 1 is always owned; vehicles 2 to 6 are owned once "Vehicle2" ... "Vehicle6"
// read 1. The showroom opens on the vehicle confirmed last time, when that one is in the roster.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;

class VehicleSelection : public Component {
public:
    AudioClip click;
    /// Click of the two browse arrows.
    AudioClip SettingsClick;
    /// The vehicle in view is not owned; recomputed every frame.
    bool isLocked = false;
    Ref<Text> totalEarningTxt;
    Ref<Text> vehiclepricetxt;
    ObjectRef lockedImage;
    /// Index of the vehicle in view, 0-based.
    int activeObjectIdx = 0;
    ObjectRef rightButton;
    ObjectRef leftButton;
    /// One showroom model per vehicle, in vehicle order: the roster.
    std::vector<ObjectRef> vehicleList;
    /// A second object per vehicle (its name plate), switched with the model.
    std::vector<ObjectRef> vehicles;
    /// Prices shown, by vehicle index.
    std::vector<int> vehicleprice;
    // Prices charged for vehicles 2 to 6.
    int Vehicle2Price = 0;
    int Vehicle3Price = 0;
    int Vehicle4Price = 0;
    int Vehicle5Price = 0;
    int Vehicle6Price = 0;
    ObjectRef unlockDialog;
    ObjectRef insuficientCash;
    ObjectRef vehcicleselectionPanel;
    ObjectRef vehicleSelectionScript;
    ObjectRef mainMenuPanel;
    ObjectRef mainMenuScript;
    ObjectRef modeSelect;
    ObjectRef LevelSelectionScript;
    ObjectRef buyBtn;
    /// The confirm button: greyed while the vehicle in view is not owned (it then opens the
    /// purchase dialog, as the buy button does).
    ObjectRef selectBtn;
    vec4 selectLockedColor{0.42f, 0.45f, 0.5f, 1.f};
    /// Free-cash panel: offers a rewarded video.
    ObjectRef rewardsucceded;
    ObjectRef cars;
    ObjectRef vcam;

    /// Vehicles with an ownership key ("Vehicle1" ... "Vehicle6"); any later index counts as owned.
    static constexpr int kKeyedVehicles = 6;

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;

    // Buttons.
    void LeftFun();
    void RightFun();
    void NextBtnFun();
    void UnlockYesFun();
    void UnlockNoBtn();
    void CashOKBtnFun();
    void freecoin();
    void Givereward();
    void rewardBtnFun();
    void BackButtonFun();

    /// Price charged for the vehicle at `index` (1 to 5); 0 for any other index.
    int priceOf(int index) const;
    /// Whether the vehicle at `index` is owned, as the lock pass sees it.
    static bool owned(int index);

    static void describe(TypeBuilder<VehicleSelection>& t);

private:
    void playClickSound();
    void SettingsClickSound();
    void setLocks();
    void setLeftRightButtons(int index, int first, int last);
    void showDialogs();
    void unlockFunction();
    void hideAll();
    void showAt(int index);
    void showPrice();
    void showCash();
    /// Brings activeObjectIdx inside the roster (one log line when it was outside).
    void boundIndex();
    void tintSelect();

    vec4 selectColor_{1.f};
    bool selectColorKept_ = false;
};

}  // namespace kerb
