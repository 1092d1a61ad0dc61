#include "menus/BackKey.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/services/AdMediation.h"
#include "platform/services/AdOverlay.h"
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
    trackShown();
    if (Input::keyDown("escape")) Back();
    bool ok = Input::keyDown("return") || Input::keyDown("keypad enter") || Input::keyDown("space");
    for (const std::string& k : okKeys) ok = ok || Input::keyDown(k);
    if (ok) Ok();
}

bool BackKey::Back() {
    trackShown();
    return pressFirstShowing(entries, backShownAt_, backClicked_);
}

void BackKey::Ok() {
    trackShown();
    pressFirstShowing(okEntries, okShownAt_, okClicked_);
}

namespace {
bool entryShowing(const BackKeyEntry& e) {
    const Object* when = e.when.get();
    return when && when->activeInHierarchy();
}
}  // namespace

void BackKey::trackShown() {
    if (trackedFrame_ == Time::frameCount()) return;
    trackedFrame_ = Time::frameCount();
    const auto track = [](const std::vector<BackKeyEntry>& list, std::vector<double>& shownAt) {
        shownAt.resize(list.size(), -1.0);
        for (size_t i = 0; i < list.size(); ++i) {
            if (!entryShowing(list[i])) shownAt[i] = -1.0;
            else if (shownAt[i] < 0.0) shownAt[i] = Time::realtime();
        }
    };
    track(entries, backShownAt_);
    track(okEntries, okShownAt_);
}

bool BackKey::pressFirstShowing(const std::vector<BackKeyEntry>& list, std::vector<double>& shownAt,
                                long long& clickedFrame) {
    // A scene that could not be loaded: the key takes the notice's way back.
    if (SceneManager::get().loadFailure()) {
        SceneManager::get().leaveFailure();
        clickedFrame = Time::frameCount();
        return true;
    }
    if (!Application::unopenedLink().empty()) {
        Application::dismissUnopenedLink();
        return true;
    }
    // A full-screen ad has the screen: the key does not reach the scene under it.
    if (AdMediation::instance().isShowing()) return true;
    // Just after one went (timed out or closed), a key was meant for the ad, not what it uncovered.
    if (AdOverlay::get().closeGuardShown()) return true;
    if (clickedFrame == Time::frameCount()) return true;
    for (size_t i = 0; i < list.size(); ++i) {
        const BackKeyEntry& e = list[i];
        if (!entryShowing(e)) continue;
        // Up for less than its settle time: the key was meant for what was there before.
        if (e.settle > 0.f && i < shownAt.size() && Time::realtime() - shownAt[i] < static_cast<double>(e.settle))
            return true;
        if (Button* b = e.press.get(); b && b->isActiveAndEnabled() && b->interactable) {
            clickedFrame = Time::frameCount();
            b->Click();
        }
        return true;
    }
    return false;
}

}  // namespace kerb
