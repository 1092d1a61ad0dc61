#include "vehicle/FlameAnimation.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

KERB_COMPONENT(FlameAnimation);

void FlameAnimation::describe(TypeBuilder<FlameAnimation>& t) {
    t.field("flame1", &FlameAnimation::flame1)
        .field("flame2", &FlameAnimation::flame2)
        .field("flame3", &FlameAnimation::flame3)
        .field("flame4", &FlameAnimation::flame4)
        .field("Flame", &FlameAnimation::Flame);
}

void FlameAnimation::onBegin() {
    time = 0.03f;
    if (!Flame.get()) Log::line("FlameAnimation on " + object().path() + ": no flame image to animate");
    startRoutine(Flaming());
}

void FlameAnimation::show(bool on) {
    if (Image* img = Flame.get()) img->setEnabled(on);
}

void FlameAnimation::showSprite(const std::string& sprite) {
    if (Image* img = Flame.get()) img->sprite = sprite;
}

Routine FlameAnimation::Flaming() {
    co_await wait(time);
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
