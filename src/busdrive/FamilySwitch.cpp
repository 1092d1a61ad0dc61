#include "busdrive/FamilySwitch.h"

#include "platform/core/SceneManager.h"

namespace kerb {


bool family::cityActive() { return SceneManager::get().family() == city; }

void FamilySwitch::describe(TypeBuilder<FamilySwitch>& t) {
    t.field("mainFlow", &FamilySwitch::mainFlow).field("city", &FamilySwitch::city);
}

void FamilySwitch::onCreate() {
    const bool cityOn = family::cityActive();
    // Off first: the other family's objects must never be created alongside.
    for (const ObjectRef& r : cityOn ? mainFlow : city)
        if (Object* o = r.get()) o->setActive(false);
    for (const ObjectRef& r : cityOn ? city : mainFlow)
        if (Object* o = r.get()) o->setActive(true);
}

}  // namespace kerb
