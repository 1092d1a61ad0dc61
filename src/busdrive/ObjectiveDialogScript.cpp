#include "busdrive/ObjectiveDialogScript.h"

#include "busdrive/BusObjects.h"
#include "busdrive/GameplayScript.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace kerb {


void ObjectiveDialogScript::describe(TypeBuilder<ObjectiveDialogScript>& t) {
    t.field("ObjectiveDialog", &ObjectiveDialogScript::ObjectiveDialog)
        .field("gameButtons", &ObjectiveDialogScript::gameButtons)
        .method("ShowObjectiveDialog", &ObjectiveDialogScript::ShowObjectiveDialog)
        .method("HideObjectiveDialog", &ObjectiveDialogScript::HideObjectiveDialog)
        .method("OkButtonClicked", &ObjectiveDialogScript::OkButtonClicked)
        .method("wait", &ObjectiveDialogScript::wait);
}

void ObjectiveDialogScript::ShowObjectiveDialog() { bus::show(ObjectiveDialog); }
void ObjectiveDialogScript::HideObjectiveDialog() { bus::hide(ObjectiveDialog); }

void ObjectiveDialogScript::OkButtonClicked() {
    Time::setTimeScale(1.f);
    HideObjectiveDialog();
    invoke("wait", kButtonsDelay);
    GameplayScript::isGameStarted = true;
}

void ObjectiveDialogScript::wait() {
    bus::show(gameButtons);
    // The buttons' own scene event: arrange them by the steering scheme as they appear.
    if (auto* hud = world().findComponent<GameplayScript>()) hud->ShowGameButtons();
}

}  // namespace kerb
