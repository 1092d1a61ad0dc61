/*
 * Plays a looping sprite flame on one picture. onBegin sets the wait length and starts Flaming,
 * which drives the picture through show and showSprite and starts itself anew after each cycle.
 */
#include "vehicle/FlameAnimation.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"

namespace kerb {

void FlameAnimation::describe(TypeBuilder<FlameAnimation>& t) {
    t.field("flame1", &FlameAnimation::flame1)
        .field("flame2", &FlameAnimation::flame2)
        .field("flame3", &FlameAnimation::flame3)
        .field("flame4", &FlameAnimation::flame4)
        .field("Flame", &FlameAnimation::Flame);
}

void FlameAnimation::onBegin() {
    time = 0.03f;
    const Object* o = Flame.get();
    if (!o || (!o->getComponent<Image>() && !o->getComponent<SpriteRenderer>()))
        Log::line("FlameAnimation on " + object().path() + ": no flame picture to animate");
    // Starts even with no picture: show and showSprite then do nothing while the cycle keeps
    // running. The wait length must be set before this, as its default is zero.
    startRoutine(Flaming());
}

void FlameAnimation::show(bool on) {
    if (Object* o = Flame.get()) {
        if (auto* img = o->getComponent<Image>()) img->setEnabled(on);
        else if (auto* sr = o->getComponent<SpriteRenderer>()) sr->setEnabled(on);
    }
}

void FlameAnimation::showSprite(const std::string& sprite) {
    if (Object* o = Flame.get()) {
        if (auto* img = o->getComponent<Image>()) img->sprite = sprite;
        else if (auto* sr = o->getComponent<SpriteRenderer>()) sr->sprite = sprite;
    }
}

Routine FlameAnimation::Flaming() {
    co_await wait(time);
    // No wait separates this from the first sprite, so the picture does not reappear with the last
    // cycle's flame4.
    show(true);
    showSprite(flame1);
    co_await wait(time);
    showSprite(flame2);
    co_await wait(time);
    showSprite(flame3);
    co_await wait(time);
    showSprite(flame4);
    co_await wait(time);
    show(false);
    startRoutine(Flaming());
}

}  // namespace kerb
