/*
 * Lets the player browse five buses, buy them with stored cash and drive off in one. currentBus
 * ties the screen together: the arrows go through browseTo, which shows the matching model and
 * info panel and lets statusStep set the lock and price, and the buy and select handlers act on
 * the bus it names. A purchase starts in BuyButtonClicked and ends in one of two dialogs; choosing
 * an owned bus leads from SelectButtonClicked to loadGamaplay. Cash, ownership and the selection
 * live in stored keys, and onFrame rereads the cash for its label.
 */
#include "busmenus/BusSelectionScriptNew.h"

#include <string>

#include "busmenus/BusMenuKit.h"
#include "menus/MenuObjects.h"
#include "menus/SceneNames.h"
#include "platform/anim/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb {

using menu::hide;
using menu::show;

void BusSelectionScriptNew::describe(TypeBuilder<BusSelectionScriptNew>& t) {
    using B = BusSelectionScriptNew;
    t.field("loading", &B::loading)
        .field("slider", &B::slider)
        .field("cashText", &B::cashText)
        .field("BuyButton", &B::BuyButton)
        .field("Locked", &B::Locked)
        .field("busPrices", &B::busPrices)
        .field("BusPriceText", &B::BusPriceText)
        .field("BuyDialog", &B::BuyDialog)
        .field("NotEnoughCashDialog", &B::NotEnoughCashDialog)
        .field("leftButton", &B::leftButton)
        .field("rightButton", &B::rightButton)
        .field("Bus1", &B::Bus1)
        .field("Bus2", &B::Bus2)
        .field("Bus3", &B::Bus3)
        .field("Bus4", &B::Bus4)
        .field("Bus5", &B::Bus5)
        .field("busInfo1", &B::busInfo1)
        .field("busInfo2", &B::busInfo2)
        .field("busInfo3", &B::busInfo3)
        .field("busInfo4", &B::busInfo4)
        .field("busInfo5", &B::busInfo5)
        .field("reward_dial", &B::reward_dial)
        .field("currentBus", &B::currentBus)
        .method("LeftButtonClicked", &B::LeftButtonClicked)
        .method("RightButtonClicked", &B::RightButtonClicked)
        .method("BuyButtonClicked", &B::BuyButtonClicked)
        .method("YesButtonClickedBuyDialog", &B::YesButtonClickedBuyDialog)
        .method("NoButtonClickedBuyDialog", &B::NoButtonClickedBuyDialog)
        .method("OkButtonNotEnoughCash", &B::OkButtonNotEnoughCash)
        .method("SelectButtonClicked", &B::SelectButtonClicked)
        .method("loadGamaplay", &B::loadGamaplay)
        .method("rewardButtonClicked", &B::rewardButtonClicked)
        .method("VideoButtonClicked", &B::VideoButtonClicked)
        .method("BackButtonClicked", &B::BackButtonClicked)
        .method("BackButtonClickedMENU", &B::BackButtonClickedMENU)
        .method("LikeButtonClicked", &B::LikeButtonClicked)
        .method("TurnOffAnimator", &B::TurnOffAnimator)
        .method("nextButtonClicked", &B::nextButtonClicked);
}

// Element k is bus k + 1, in the same order as infos(), so one index picks both the model and its
// panel. The pointers lead to this component's own fields.
std::array<ObjectRef*, BusSelectionScriptNew::kBuses> BusSelectionScriptNew::buses() {
    return {&Bus1, &Bus2, &Bus3, &Bus4, &Bus5};
}
std::array<ObjectRef*, BusSelectionScriptNew::kBuses> BusSelectionScriptNew::infos() {
    return {&busInfo1, &busInfo2, &busInfo3, &busInfo4, &busInfo5};
}

// Bus 1 is settled before any key is read, so it needs no status key.
bool BusSelectionScriptNew::owned(int n) { return n == 1 || keys::busStatus(n).read() == 1; }

int BusSelectionScriptNew::priceOf(int n) const {
    if (busPrices.empty()) {
        Log::warning("bus showroom has no prices: bus " + std::to_string(n) + " costs 0");
        return 0;
    }
    // Bus 2 reads element 0 and bus 5 element 3. With only three prices, bus 5 gives index 3,
    // outside 0..2, and falls back to element 0.
    return busPrices[static_cast<size_t>(busmenu::boundIndex(n - 2, static_cast<int>(busPrices.size()), "bus price"))];
}

void BusSelectionScriptNew::onBegin() {
    busmenu::playMusic("VSlectionSound");
    currentBus = 1;
    TurnOffAnimator();
    // The wait in StopIntro counts scaled seconds, so a clock left at 0 by an earlier scene would
    // keep the intro animation from being switched off.
    Time::setTimeScale(1.f);
    for (ObjectRef* b : buses()) hide(*b);
    for (ObjectRef* i : infos()) hide(*i);
    show(busInfo1);
    show(Bus1);
    if (Text* t = cashText.get()) t->text = " " + std::to_string(keys::UserCash.read());
}

void BusSelectionScriptNew::onFrame() {
    showCash();
    menu::setShown(leftButton, currentBus != 1);
    menu::setShown(rightButton, currentBus != kBuses);
}

void BusSelectionScriptNew::showCash() {
    if (Text* t = cashText.get()) t->text = std::to_string(keys::UserCash.read());
}

void BusSelectionScriptNew::TurnOffAnimator() { startRoutine(StopIntro()); }

Routine BusSelectionScriptNew::StopIntro() {
    co_await wait(kIntroSeconds);
    if (Camera* cam = Camera::main())
        if (Animator* a = cam->object().getComponent<Animator>()) a->setEnabled(false);
}

// Buses are numbered from 1 and the arrays from 0: n = 3 gives index 2. A number outside 1..5,
// such as 6, shows bus 1, and currentBus is stored from the corrected index, so the field and the
// view agree.
void BusSelectionScriptNew::browseTo(int n) {
    busmenu::click();
    // currentBus is a public field: whatever it held, the bus shown is one of the five.
    const int i = busmenu::boundIndex(n - 1, kBuses, "bus");
    for (ObjectRef* b : buses()) hide(*b);
    show(*buses()[static_cast<size_t>(i)]);
    for (ObjectRef* p : infos()) hide(*p);
    show(*infos()[static_cast<size_t>(i)]);
    currentBus = i + 1;
    statusStep(currentBus);
}

void BusSelectionScriptNew::RightButtonClicked() { browseTo(currentBus + 1); }
void BusSelectionScriptNew::LeftButtonClicked() { browseTo(currentBus - 1); }

void BusSelectionScriptNew::statusStep(int n) {
    const int status = n == 1 ? 1 : keys::busStatus(n).read();
    // An owned bus clears the price as well, or the label would still show the amount of the bus
    // viewed before.
    if (status == 1) {
        hide(Locked);
        hide(BuyButton);
        if (Text* t = BusPriceText.get()) t->text.clear();
    } else if (status == 0) {
        show(Locked);
        show(BuyButton);
        if (Text* t = BusPriceText.get()) t->text = std::to_string(priceOf(n)) + " coins";
    }
}

void BusSelectionScriptNew::BuyButtonClicked() {
    busmenu::click();
    // Cash equal to the price is enough.
    if (keys::UserCash.read() < priceOf(currentBus)) show(NotEnoughCashDialog);
    else show(BuyDialog);
    // No and OK bring the lock and buy button back through showBrowseControls; Yes leaves them
    // hidden, as the bus is then owned.
    hide(BuyButton);
    hide(Locked);
    hide(leftButton);
    hide(rightButton);
}

void BusSelectionScriptNew::YesButtonClickedBuyDialog() {
    busmenu::click();
    hide(BuyDialog);
    show(leftButton);
    show(rightButton);
    // Relies on BuyButtonClicked having compared cash and price, as nothing is compared again
    // here. With 500 cash and a price of 300, 200 is stored.
    keys::busStatus(currentBus).write(1);
    keys::UserCash.write(keys::UserCash.read() - priceOf(currentBus));
    showCash();
}

// Shared by both ways out without a purchase. It shows both arrows, and onFrame then hides the one
// that would lead past the end.
void BusSelectionScriptNew::showBrowseControls() {
    show(BuyButton);
    show(Locked);
    show(leftButton);
    show(rightButton);
}

void BusSelectionScriptNew::NoButtonClickedBuyDialog() {
    busmenu::click();
    hide(BuyDialog);
    showBrowseControls();
}

void BusSelectionScriptNew::OkButtonNotEnoughCash() {
    busmenu::click();
    hide(NotEnoughCashDialog);
    showBrowseControls();
}

void BusSelectionScriptNew::SelectButtonClicked() {
    busmenu::click();
    if (owned(currentBus)) {
        // Stored before the load is started, so the choice is in place when the driving scene
        // begins.
        keys::SelectedBus.write(currentBus);
        invoke("loadGamaplay", 0.0);
    } else {
        BuyButtonClicked();
    }
}

void BusSelectionScriptNew::loadGamaplay() {
    // Both modes lead to the same scene. In stunt mode the firsttime key decides how: 0 is changed
    // to 1 and the slider follows the load, while any other value shows the panel without moving
    // the slider.
    const int mode = keys::SelectedMode.read();
    if (mode == keys::SelectedModeKey::stunt) {
        if (keys::firsttime.read() != 0) {
            SceneManager::get().loadSceneAsync(scenes::GamePlay);
            show(loading);
        } else {
            keys::firsttime.write(1);
            busmenu::loadWithProgress(*this, std::string(scenes::GamePlay), loading, slider);
        }
    } else if (mode == keys::SelectedModeKey::cityStunt) {
        busmenu::loadWithProgress(*this, std::string(scenes::GamePlay), loading, slider);
    } else {
        Log::warning("no driving mode chosen (\"SelectedMode\" " + std::to_string(mode) + "): staying in the showroom");
    }
}

void BusSelectionScriptNew::rewardButtonClicked() { show(reward_dial); }

void BusSelectionScriptNew::VideoButtonClicked() {
    // onFrame puts the new total on the label, so no refresh is needed here.
    keys::UserCash.write(keys::UserCash.read() + kReward);
    hide(reward_dial);
    busmenu::click();
}

void BusSelectionScriptNew::BackButtonClicked() {
    busmenu::click();
    show(loading);
    SceneManager::get().loadSceneAsync(scenes::LevelSelection);
    busmenu::loadWithProgress(*this, std::string(scenes::LevelSelection), loading, slider);
}

void BusSelectionScriptNew::BackButtonClickedMENU() {
    busmenu::click();
    busmenu::loadWithProgress(*this, std::string(scenes::SecondMainMenu), loading, slider);
}

void BusSelectionScriptNew::LikeButtonClicked() {
    keys::AlreadyRated.write(1);
    Application::openLink("links.store");
}

}  // namespace kerb
