/*
 * Recomputes the blend from the run clock each frame instead of accumulating it, so turning either
 * reference object also turns the result.
 */
#include "busmenus/lerpcamera.h"

#include <algorithm>

#include "busmenus/BusMenuKit.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace kerb {

void lerpcamera::describe(TypeBuilder<lerpcamera>& t) {
    t.field("from", &lerpcamera::from).field("to", &lerpcamera::to).field("speed", &lerpcamera::speed);
}

void lerpcamera::onFrame() {
    const Object* a = from.get();
    const Object* b = to.get();
    if (!a || !b) return;
    // At speed 0.1 the factor reaches 1 after 10 seconds, and the clamp holds it there.
    const float f = std::clamp(static_cast<float>(Time::time()) * speed, 0.f, 1.f);
    object().setRotation(busmenu::nlerp(a->rotation(), b->rotation(), f));
}

}  // namespace kerb
