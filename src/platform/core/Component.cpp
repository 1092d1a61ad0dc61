/*
 * Passes a component's switching, routines and scheduled calls on to the World, and looks methods
 * up by name in the component's type record. An unknown name is never called: scheduling it logs a
 * line, while callMethod just returns false. Both object_ and type_ are used without a null check,
 * so they must be set first.
 */
#include "platform/core/Component.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace kerb {

Component::~Component() = default;

const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // live_ is not written here, so this call must follow the change for isActiveAndEnabled() to
    // catch up.
    World::get().updateLive(*object_);
}

RoutineId Component::startRoutine(Routine routine) { return World::get().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { World::get().stopRoutine(*this, id); }
void Component::stopAllRoutines() { World::get().stopRoutines(*this); }

void Component::invoke(std::string_view method, double delaySeconds) { invokeRepeating(method, delaySeconds, -1.0); }

void Component::invokeRepeating(std::string_view method, double delaySeconds, double periodSeconds) {
    const MethodInfo* m = type_->method(method);
    if (!m) {
        Log::line("scheduled call of unknown method " + type_->name + "." + std::string(method));
        return;
    }
    // Dropped without a log line, unlike an unknown name.
    if (object_->markedForDestroy()) return;
    World::get().schedule(*this, *m, delaySeconds, periodSeconds);
}

void Component::cancelInvoke() { World::get().cancelScheduled(*this, {}); }
void Component::cancelInvoke(std::string_view method) { World::get().cancelScheduled(*this, method); }
bool Component::isInvoking(std::string_view method) const { return World::get().isScheduled(*this, method); }

bool Component::callMethod(std::string_view method, const Variant& arg) {
    const MethodInfo* m = type_->method(method);
    if (!m) return false;
    m->call(*this, arg);
    return true;
}

}  // namespace kerb
