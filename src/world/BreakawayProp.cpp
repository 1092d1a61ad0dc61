#include "world/BreakawayProp.h"

#include <algorithm>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"
#include "platform/physics/Breakable.h"
#include "platform/render/MeshRenderer.h"

namespace kerb {

void BreakawayProp::describe(TypeBuilder<BreakawayProp>& t) {
    t.field("lieSeconds", &BreakawayProp::lieSeconds)
        .field("fadeSeconds", &BreakawayProp::fadeSeconds)
        .field("falling", &BreakawayProp::falling);
}

// The hit that breaks it reaches its hooks once it is loose; so does its landing.
void BreakawayProp::onContact(const Collision&) {
    if (falling) return;
    const Breakable* b = object().getComponent<Breakable>();
    if (!b || !b->broken) return;
    falling = true;
    startRoutine(clearAway());
}

Routine BreakawayProp::clearAway() {
    co_await wait(std::max(lieSeconds, 0.f));
    std::vector<Ref<MeshRenderer>> parts;
    std::vector<float> alpha;
    for (MeshRenderer* r : object().getComponentsInChildren<MeshRenderer>()) {
        parts.emplace_back(r);
        alpha.push_back(r->color.a);
    }
    const float span = std::max(fadeSeconds, 0.f);
    for (float t = 0.f; t < span; t += Time::delta()) {
        for (size_t i = 0; i < parts.size(); ++i)
            if (MeshRenderer* r = parts[i].get()) r->color.a = alpha[i] * (1.f - t / span);
        co_await nextFrame();
    }
    object().setActive(false);
}

}  // namespace kerb
