#include "menus/BackKey.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/services/AdMediation.h"
#include "platform/ui/Button.h"

namespace kerb {

void BackKey::describe(TypeBuilder<BackKey>& t) {
    t.field("entries", &BackKey::entries)
        .field("okEntries", &BackKey::okEntries)
        .field("okKeys", &BackKey::okKeys)
        .method("Back", &BackKey::Back)
        .method("Ok", &BackKey::Ok);
}

void BackKey::onFrame() {
    if (Input::keyDown("escape")) Back();
    bool ok = Input::keyDown("return") || Input::keyDown("keypad enter") || Input::keyDown("space");
    for (const std::string& k : okKeys) ok = ok || Input::keyDown(k);
    if (ok) Ok();
}

bool BackKey::Back() { return pressFirstShowing(entries, backClicked_); }

void BackKey::Ok() { pressFirstShowing(okEntries, okClicked_); }

bool BackKey::pressFirstShowing(const std::vector<BackKeyEntry>& list, long long& clickedFrame) {
    if (!Application::unopenedLink().empty()) {
        Application::dismissUnopenedLink();
        return true;
    }
    // A full-screen ad has the screen: the key does not reach the scene under it.
    if (AdMediation::instance().isShowing()) return true;
    if (clickedFrame == Time::frameCount()) return true;
    for (const BackKeyEntry& e : list) {
        const Object* when = e.when.get();
        if (!when || !when->activeInHierarchy()) continue;
        if (Button* b = e.press.get(); b && b->isActiveAndEnabled() && b->interactable) {
            clickedFrame = Time::frameCount();
            b->Click();
        }
        return true;
    }
    return false;
}

}  // namespace kerb
