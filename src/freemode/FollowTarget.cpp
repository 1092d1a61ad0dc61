#include "freemode/FollowTarget.h"

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace kerb {


void FollowTarget::describe(TypeBuilder<FollowTarget>& t) {
    t.field("target", &FollowTarget::target).field("visual", &FollowTarget::visual);
}

void FollowTarget::search() {
    target = world().findWithTag("EndPoint");
    nextSearch_ = Time::realtime() + kSearchPeriod;
    if (Object* v = visual.get()) v->setActive(target.get() != nullptr);
}

void FollowTarget::onBegin() { search(); }

void FollowTarget::onFrame() {
    Object* t = target.get();
    if (!t || !t->activeInHierarchy()) {
        if (Time::realtime() < nextSearch_) return;
        search();
        t = target.get();
        if (!t) return;
    }
    object().lookAt(t->position(), kUp);
}

}  // namespace kerb
