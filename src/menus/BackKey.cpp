#include "menus/BackKey.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/services/AdMediation.h"
#include "platform/ui/Button.h"

namespace kerb {

void BackKey::describe(TypeBuilder<BackKey>& t) { t.field("entries", &BackKey::entries).method("Back", &BackKey::Back); }

void BackKey::onFrame() {
    if (Input::keyDown("escape")) Back();
}

void BackKey::Back() {
    if (!Application::unopenedLink().empty()) {
        Application::dismissUnopenedLink();
        return;
    }
    // A full-screen ad has the screen: the key does not reach the scene under it.
    if (AdMediation::instance().isShowing()) return;
    for (const BackKeyEntry& e : entries) {
        const Object* when = e.when.get();
        if (!when || !when->activeInHierarchy()) continue;
        if (Button* b = e.press.get(); b && b->isActiveAndEnabled() && b->interactable) b->Click();
        return;
    }
}

}  // namespace kerb
