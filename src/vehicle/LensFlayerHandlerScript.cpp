/*
 * Flashes two lens flares in turn through a pair of routines that hand over to each other. Each
 * one switches its own light off and waits before starting the other, so the two colours do not
 * overlap.
 */
#include "vehicle/LensFlayerHandlerScript.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

void LensFlayerHandlerScript::describe(TypeBuilder<LensFlayerHandlerScript>& t) {
    t.field("car1BL", &LensFlayerHandlerScript::car1BL).field("car1RL", &LensFlayerHandlerScript::car1RL);
}

void LensFlayerHandlerScript::set(const Ref<LensFlare>& light, bool on) {
    if (LensFlare* f = light.get()) f->setEnabled(on);
}

void LensFlayerHandlerScript::onBegin() {
    if (!car1BL.get() || !car1RL.get())
        Log::line("LensFlayerHandlerScript on " + object().path() + ": a light of the bar is missing");
    // Runs even after the warning, since set skips a missing light.
    startRoutine(blueLight());
}

Routine LensFlayerHandlerScript::blueLight() {
    set(car1BL, true);
    co_await wait(kFlash);
    set(car1BL, false);
    co_await wait(kFlash);
    set(car1BL, true);
    co_await wait(kFlash);
    set(car1BL, false);
    // Closes the blue half: 0.1 + 0.1 + 0.1 + 0.2 = 0.5 s. Red takes as long, so changing kFlash
    // or kPause alters both halves.
    co_await wait(kPause);
    startRoutine(redLight());
}

Routine LensFlayerHandlerScript::redLight() {
    set(car1RL, true);
    co_await wait(kFlash);
    set(car1RL, false);
    co_await wait(kFlash);
    set(car1RL, true);
    co_await wait(kFlash);
    set(car1RL, false);
    co_await wait(kPause);
    startRoutine(blueLight());
}

}  // namespace kerb
