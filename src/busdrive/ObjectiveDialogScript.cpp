/*
 * Takes the level from the objective panel to free driving. `OkButtonClicked` starts the game at
 * once and schedules `wait`, which brings in the buttons. Between the two, `onFrame` counts
 * `readyLeft_` down only to word the notice; the scheduled call, not this counter, decides when
 * the buttons appear.
 */
#include "busdrive/ObjectiveDialogScript.h"

#include <algorithm>

#include <fmt/format.h>

#include "busdrive/BusObjects.h"
#include "busdrive/GameplayScript.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace kerb {


// `OkButtonClicked` schedules "wait" by its string, so that name and the one registered here must
// stay the same.
void ObjectiveDialogScript::describe(TypeBuilder<ObjectiveDialogScript>& t) {
    t.field("ObjectiveDialog", &ObjectiveDialogScript::ObjectiveDialog)
        .field("gameButtons", &ObjectiveDialogScript::gameButtons)
        .field("readyText", &ObjectiveDialogScript::readyText)
        .method("ShowObjectiveDialog", &ObjectiveDialogScript::ShowObjectiveDialog)
        .method("HideObjectiveDialog", &ObjectiveDialogScript::HideObjectiveDialog)
        .method("OkButtonClicked", &ObjectiveDialogScript::OkButtonClicked)
        .method("wait", &ObjectiveDialogScript::wait);
}

void ObjectiveDialogScript::ShowObjectiveDialog() { bus::show(ObjectiveDialog); }
void ObjectiveDialogScript::HideObjectiveDialog() { bus::hide(ObjectiveDialog); }

void ObjectiveDialogScript::OkButtonClicked() {
    // The delay below runs in scaled seconds, so time must be moving again or the buttons would
    // not come.
    Time::setTimeScale(1.f);
    HideObjectiveDialog();
    invoke("wait", kButtonsDelay);
    GameplayScript::isGameStarted = true;
    // The buttons come later, but the keys drive from now on: say so, and count down.
    readyLeft_ = kButtonsDelay;
    if (Text* t = readyText.get()) {
        t->text = readyNotice(readyLeft_);
        t->object().setActive(true);
    }
}

std::string ObjectiveDialogScript::readyNotice(double secondsLeft) {
    // The fraction is cut off and the result held at 1 or more: 10.2 gives 10, 9.9 gives 9 and 0.4
    // gives 1, so the notice does not show 0.
    const int s = std::max(1, static_cast<int>(secondsLeft));
    return fmt::format("GO! THE ARROW KEYS DRIVE NOW\nON-SCREEN BUTTONS IN {}", s);
}

void ObjectiveDialogScript::onFrame() {
    // At 0 the text is left alone: the notice keeps its last "1" until `wait` hides it.
    if (readyLeft_ <= 0.0) return;
    readyLeft_ = std::max(0.0, readyLeft_ - static_cast<double>(Time::delta()));
    if (Text* t = readyText.get()) t->text = readyNotice(readyLeft_);
}

void ObjectiveDialogScript::wait() {
    // Ends the countdown even if a fraction is left, so `onFrame` no longer rewrites the hidden
    // notice.
    readyLeft_ = 0.0;
    if (Text* t = readyText.get()) t->object().setActive(false);
    bus::show(gameButtons);
    // The buttons' own scene event: arrange them by the steering scheme as they appear.
    if (auto* hud = world().findComponent<GameplayScript>()) hud->ShowGameButtons();
}

}  // namespace kerb
