/*
 * Works as a stop-and-go loop. A timer or a marker entering the zone shows a prompt and sets the
 * time scale to 0; the prompt's button method then goes through dismiss, which hides it and sets
 * time and sound going.
 */
#include "freemode/tuto.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

namespace kerb {


void tuto::describe(TypeBuilder<tuto>& t) {
    t.field("plybtn", &tuto::plybtn)
        .field("brkbtn", &tuto::brkbtn)
        .field("lftbtn", &tuto::lftbtn)
        .field("nosbtn", &tuto::nosbtn)
        .method("wait", &tuto::wait)
        .method("playbtn", &tuto::playbtn)
        .method("breakbtn", &tuto::breakbtn)
        .method("leftbtn", &tuto::leftbtn)
        .method("nos_btn", &tuto::nos_btn);
}

namespace {
void setShown(const ObjectRef& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}
}  // namespace

// The string is the name under which describe lists the wait method, so the two must change
// together.
void tuto::onBegin() { invoke("wait", kFirstPromptDelay); }

void tuto::wait() {
    setShown(plybtn, true);
    Time::setTimeScale(0.f);
}

void tuto::onZoneEnter(Collider& other) {
    Object& marker = other.object();
    const ObjectRef* prompt = nullptr;
    if (marker.compareTag("Ply")) prompt = &brkbtn;
    else if (marker.compareTag("brk")) prompt = &lftbtn;
    else if (marker.compareTag("nitro")) prompt = &nosbtn;
    // Anything without a marker tag passes through with time still running.
    if (!prompt) return;
    marker.setActive(false);  // each marker prompts once
    setShown(*prompt, true);
    Time::setTimeScale(0.f);
    AudioListener::setPause(true);
}

void tuto::dismiss(const ObjectRef& prompt) {
    setShown(prompt, false);
    Time::setTimeScale(1.f);
    // Also runs for the first prompt, which stops time but does not pause the sound.
    AudioListener::setPause(false);
}

void tuto::playbtn() { dismiss(plybtn); }
void tuto::breakbtn() { dismiss(brkbtn); }
void tuto::leftbtn() { dismiss(lftbtn); }
void tuto::nos_btn() { dismiss(nosbtn); }

}  // namespace kerb
