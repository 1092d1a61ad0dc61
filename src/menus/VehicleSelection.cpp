/*
 * Drives the showroom around one index, activeObjectIdx: the arrows move it, and the model in
 * view, price text, lock state and purchases follow from it. Cash, ownership and the confirmed
 * vehicle live in saved keys, which the frame update reads again to rebuild the cash text and lock
 * display. The confirm button goes on to the mode panel for an owned vehicle and opens a dialog
 * for a locked one. Indexes count from 0, while saved vehicle numbers count from 1.
 */
#include "menus/VehicleSelection.h"

#include <string>

#include "menus/MenuObjects.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/AdsManager.h"
#include "state/Keys.h"

namespace kerb {

using menu::hide;
using menu::show;

void VehicleSelection::describe(TypeBuilder<VehicleSelection>& t) {
    t.field("click", &VehicleSelection::click)
        .field("SettingsClick", &VehicleSelection::SettingsClick)
        .field("isLocked", &VehicleSelection::isLocked)
        .field("totalEarningTxt", &VehicleSelection::totalEarningTxt)
        .field("vehiclepricetxt", &VehicleSelection::vehiclepricetxt)
        .field("lockedImage", &VehicleSelection::lockedImage)
        .field("activeObjectIdx", &VehicleSelection::activeObjectIdx)
        .field("rightButton", &VehicleSelection::rightButton)
        .field("leftButton", &VehicleSelection::leftButton)
        .field("vehicleList", &VehicleSelection::vehicleList)
        .field("vehicles", &VehicleSelection::vehicles)
        .field("vehicleprice", &VehicleSelection::vehicleprice)
        .field("Vehicle2Price", &VehicleSelection::Vehicle2Price)
        .field("Vehicle3Price", &VehicleSelection::Vehicle3Price)
        .field("Vehicle4Price", &VehicleSelection::Vehicle4Price)
        .field("Vehicle5Price", &VehicleSelection::Vehicle5Price)
        .field("Vehicle6Price", &VehicleSelection::Vehicle6Price)
        .field("unlockDialog", &VehicleSelection::unlockDialog)
        .field("insuficientCash", &VehicleSelection::insuficientCash)
        .field("vehcicleselectionPanel", &VehicleSelection::vehcicleselectionPanel)
        .field("vehicleSelectionScript", &VehicleSelection::vehicleSelectionScript)
        .field("mainMenuPanel", &VehicleSelection::mainMenuPanel)
        .field("mainMenuScript", &VehicleSelection::mainMenuScript)
        .field("modeSelect", &VehicleSelection::modeSelect)
        .field("LevelSelectionScript", &VehicleSelection::LevelSelectionScript)
        .field("buyBtn", &VehicleSelection::buyBtn)
        .field("selectBtn", &VehicleSelection::selectBtn)
        .field("selectLockedColor", &VehicleSelection::selectLockedColor)
        .field("rewardsucceded", &VehicleSelection::rewardsucceded)
        .field("cars", &VehicleSelection::cars)
        .field("vcam", &VehicleSelection::vcam)
        .method("LeftFun", &VehicleSelection::LeftFun)
        .method("RightFun", &VehicleSelection::RightFun)
        .method("NextBtnFun", &VehicleSelection::NextBtnFun)
        .method("UnlockYesFun", &VehicleSelection::UnlockYesFun)
        .method("UnlockNoBtn", &VehicleSelection::UnlockNoBtn)
        .method("CashOKBtnFun", &VehicleSelection::CashOKBtnFun)
        .method("freecoin", &VehicleSelection::freecoin)
        .method("Givereward", &VehicleSelection::Givereward)
        .method("rewardBtnFun", &VehicleSelection::rewardBtnFun)
        .method("BackButtonFun", &VehicleSelection::BackButtonFun);
}

// These are the amounts charged. The text on screen comes from vehicleprice instead, so a price
// change has to be made in both places.
int VehicleSelection::priceOf(int index) const {
    switch (index) {
        case 1: return Vehicle2Price;
        case 2: return Vehicle3Price;
        case 3: return Vehicle4Price;
        case 4: return Vehicle5Price;
        case 5: return Vehicle6Price;
        default: return 0;
    }
}

bool VehicleSelection::owned(int index) {
    // Indexes 0 to 5 map to keys 1 to 6, so index 3 reads the key of vehicle 4. Anything outside
    // that range, negative included, has no key and never shows as locked.
    if (index < 0 || index >= kKeyedVehicles) return true;
    return keys::vehicleOwned(index + 1).read() != 0;
}

void VehicleSelection::onCreate() {
    AudioListener::setPause(false);
    show(cars);
    // Open on the vehicle confirmed last time; a stored number outside the roster is not used.
    const int chosen = keys::Vehicle.read(0);
    const int count = static_cast<int>(vehicleList.size());
    // The stored number is 1-based: 3 opens index 2. A 0 means no choice is stored, so the index
    // already in the field is kept and nothing is logged.
    if (chosen >= 1 && chosen <= count) {
        activeObjectIdx = chosen - 1;
    } else if (chosen != 0) {
        logLine("stored Vehicle " + std::to_string(chosen) + " is outside the showroom's " + std::to_string(count) +
                " vehicles: not used");
    }
    // The index may still be the field's own value, so it is bounded before use. Hiding everything
    // first leaves one vehicle in view, whichever models were active before.
    boundIndex();
    hideAll();
    showAt(activeObjectIdx);
    showPrice();
}

void VehicleSelection::onEnable() {
    boundIndex();
    // NextBtnFun hides the model in view when it confirms, so a return to the showroom has to show
    // it again.
    if (static_cast<size_t>(activeObjectIdx) < vehicleList.size()) show(vehicleList[static_cast<size_t>(activeObjectIdx)]);
    showCash();
    isLocked = false;
    // Written on each activation so that owned() finds the first vehicle owned even when nothing
    // was saved before.
    keys::vehicleOwned(1).write(1);
    keys::texture.write(activeObjectIdx);
}

// Cash and ownership are polled, so a purchase or a change made elsewhere shows up without any
// notification.
void VehicleSelection::onFrame() {
    showCash();
    setLeftRightButtons(activeObjectIdx, 0, static_cast<int>(vehicleList.size()) - 1);
    setLocks();
}

void VehicleSelection::boundIndex() {
    const int count = static_cast<int>(vehicleList.size());
    // An empty roster leaves the index untouched, which is why callers still check the size before
    // indexing. With 4 vehicles, -2 becomes 0 and 9 becomes 3.
    if (count == 0 || (activeObjectIdx >= 0 && activeObjectIdx < count)) return;
    const int bounded = activeObjectIdx < 0 ? 0 : count - 1;
    logLine("showroom index " + std::to_string(activeObjectIdx) + " is outside the " + std::to_string(count) +
            " vehicles: using " + std::to_string(bounded));
    activeObjectIdx = bounded;
}

void VehicleSelection::showCash() {
    if (Text* t = totalEarningTxt.get()) t->text = std::to_string(keys::TotalEarning.read());
}

void VehicleSelection::showPrice() {
    if (activeObjectIdx < 0 || static_cast<size_t>(activeObjectIdx) >= vehicleprice.size()) return;
    if (Text* t = vehiclepricetxt.get()) t->text = std::to_string(vehicleprice[static_cast<size_t>(activeObjectIdx)]);
}

void VehicleSelection::setLeftRightButtons(int index, int first, int last) {
    if (index == first) {
        hide(leftButton);
        show(rightButton);
    }
    if (index == last) {
        hide(rightButton);
        show(leftButton);
    }
    if (index > first && index < last) {
        show(leftButton);
        show(rightButton);
    }
}

// Starts from the unlocked look and reverses it for a vehicle that is not owned. isLocked must be
// settled before tintSelect, which picks the colour from it; NextBtnFun relies on it too.
void VehicleSelection::setLocks() {
    hide(buyBtn);
    hide(lockedImage);
    isLocked = false;
    if (!owned(activeObjectIdx)) {
        show(buyBtn);
        show(lockedImage);
        isLocked = true;
    }
    tintSelect();
}

void VehicleSelection::tintSelect() {
    Object* o = selectBtn.get();
    Image* img = o ? o->getComponent<Image>() : nullptr;
    if (!img) return;
    // The button's normal colour is taken once, before the first tint. Taking it again later could
    // keep the locked colour as the normal one.
    if (!selectColorKept_) {
        selectColor_ = img->color;
        selectColorKept_ = true;
    }
    img->color = isLocked ? selectLockedColor : selectColor_;
}

void VehicleSelection::hideAll() {
    for (size_t i = 0; i < vehicleList.size(); ++i) {
        hide(vehicleList[i]);
        // The second list may be shorter than the roster, so it has its own bound.
        if (i < vehicles.size()) hide(vehicles[i]);
    }
}

void VehicleSelection::showAt(int index) {
    if (index < 0) return;
    const auto i = static_cast<size_t>(index);
    if (i < vehicleList.size()) show(vehicleList[i]);
    if (i < vehicles.size()) show(vehicles[i]);
}

void VehicleSelection::RightFun() {
    logLine(std::to_string(activeObjectIdx));
    SettingsClickSound();
    const int count = static_cast<int>(vehicleList.size());
    if (count == 0) return;
    boundIndex();
    // Wraps from the last vehicle to the first: with 6 vehicles, (5 + 1) % 6 is 0. The return on
    // an empty roster keeps the divisor from being zero.
    activeObjectIdx = (activeObjectIdx + 1) % count;
    hideAll();
    showAt(activeObjectIdx);
    showPrice();
}

void VehicleSelection::LeftFun() {
    SettingsClickSound();
    const int count = static_cast<int>(vehicleList.size());
    if (count == 0) return;
    boundIndex();
    // Adding count keeps the left side from going negative, since -1 % 6 is -1 in C++. From index
    // 0 of 6, (0 - 1 + 6) % 6 gives 5.
    activeObjectIdx = (activeObjectIdx - 1 + count) % count;
    hideAll();
    showAt(activeObjectIdx);
    showPrice();
}

void VehicleSelection::NextBtnFun() {
    playClickSound();
    if (isLocked) {
        showDialogs();
        return;
    }
    boundIndex();
    if (static_cast<size_t>(activeObjectIdx) < vehicleList.size()) hide(vehicleList[static_cast<size_t>(activeObjectIdx)]);
    // The two keys use different bases: for index 2, "Vehicle" gets 3 and "texture" gets 2.
    keys::Vehicle.write(activeObjectIdx + 1);
    keys::texture.write(activeObjectIdx);
    hide(vehicleSelectionScript);
    hide(cars);
    hide(vcam);
    show(LevelSelectionScript);
    hide(vehcicleselectionPanel);
    show(modeSelect);
}

void VehicleSelection::showDialogs() {
    const int i = activeObjectIdx;
    // Cash equal to the price is enough, as the purchase itself allows.
    if (i >= 1 && i <= 5 && keys::TotalEarning.read() >= priceOf(i) && !owned(i))
        show(unlockDialog);
    else
        show(insuficientCash);
}

// Checks range and cash again, as the balance is read afresh at the moment of purchase. With index
// 2, a price of 300 and 500 in cash, 200 is written back and vehicle 3's key becomes 1.
void VehicleSelection::unlockFunction() {
    const int i = activeObjectIdx;
    if (i < 1 || i > 5) return;
    const int cash = keys::TotalEarning.read();
    const int price = priceOf(i);
    if (cash < price) return;
    keys::TotalEarning.write(cash - price);
    keys::vehicleOwned(i + 1).write(1);
    // Only the buy button goes at once; the lock image, isLocked and the button tint follow on the
    // next setLocks pass.
    hide(buyBtn);
}

// The dialog closes whether or not the purchase went through; showCash runs after it so the text
// has the new balance.
void VehicleSelection::UnlockYesFun() {
    playClickSound();
    unlockFunction();
    showCash();
    hide(unlockDialog);
}

void VehicleSelection::UnlockNoBtn() {
    playClickSound();
    hide(unlockDialog);
}

void VehicleSelection::CashOKBtnFun() {
    playClickSound();
    hide(insuficientCash);
}

void VehicleSelection::freecoin() {
    playClickSound();
    show(rewardsucceded);
}

// Only asks for the video; no cash is added here.
void VehicleSelection::Givereward() {
    playClickSound();
    hide(rewardsucceded);
    AdsManager::request(&AdsManager::ShowRewardedVideo);
}

void VehicleSelection::rewardBtnFun() {
    playClickSound();
    hide(rewardsucceded);
}

// Undoes the switches of MainMenu::Play and also turns LevelSelectionScript off. "Vehicle" is not
// written, so the last confirmed choice stands.
void VehicleSelection::BackButtonFun() {
    playClickSound();
    hide(vehcicleselectionPanel);
    show(mainMenuScript);
    hide(vehicleSelectionScript);
    hide(cars);
    hide(vcam);
    hide(LevelSelectionScript);
    show(mainMenuPanel);
}

void VehicleSelection::playClickSound() { menu::playOnce(*this, click); }
void VehicleSelection::SettingsClickSound() { menu::playOnce(*this, SettingsClick); }

}  // namespace kerb
