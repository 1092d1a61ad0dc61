#include "menus/BackKey.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/services/AdMediation.h"
#include "platform/ui/Button.h"

namespace kerb {

void BackKey::describe(TypeBuilder<BackKey>& t) {
    t.field("entries", &BackKey::entries)
        .field("okEntries", &BackKey::okEntries)
        .method("Back", &BackKey::Back)
        .method("Ok", &BackKey::Ok);
}

void BackKey::onFrame() {
    if (Input::keyDown("escape")) Back();
    if (Input::keyDown("return") || Input::keyDown("keypad enter") || Input::keyDown("space")) Ok();
}

bool BackKey::Back() { return pressFirstShowing(entries); }

void BackKey::Ok() { pressFirstShowing(okEntries); }

bool BackKey::pressFirstShowing(const std::vector<BackKeyEntry>& list) {
    if (!Application::unopenedLink().empty()) {
        Application::dismissUnopenedLink();
        return true;
    }
    // A full-screen ad has the screen: the key does not reach the scene under it.
    if (AdMediation::instance().isShowing()) return true;
    for (const BackKeyEntry& e : list) {
        const Object* when = e.when.get();
        if (!when || !when->activeInHierarchy()) continue;
        if (Button* b = e.press.get(); b && b->isActiveAndEnabled() && b->interactable) b->Click();
        return true;
    }
    return false;
}

}  // namespace kerb
