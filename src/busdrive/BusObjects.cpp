/*
 * Looks up sounds by object name and the player's buses through the children of "Cars", anew on
 * each call, so a call acts on the scene running at that moment. The one thing kept between calls
 * is the set of sound names already reported missing. A missing object or component makes a call
 * do nothing.
 */
#include "busdrive/BusObjects.h"

#include <set>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"

namespace kerb::bus {

namespace {
AudioSource* soundOf(std::string_view name) {
    Object* o = World::get().find(name);
    AudioSource* s = o ? o->getComponent<AudioSource>() : nullptr;
    if (!s) {
        // Once per name and run: the reward counter asks on every frame.
        static std::set<std::string> reported;
        // insert reports true only for a name not yet in the set, and the set outlives scene
        // changes.
        if (reported.insert(std::string(name)).second)
            Log::line("no sound object \"" + std::string(name) + "\" with an audio source in this scene");
    }
    return s;
}
}  // namespace

void playButtonClick() { playSound("buttonclick"); }

void playSound(std::string_view name) {
    if (AudioSource* s = soundOf(name)) s->play();
}

void stopSound(std::string_view name) {
    if (AudioSource* s = soundOf(name)) s->stop();
}

Object* carsParent() { return World::get().find("Cars"); }

void setFrozen(Object* car, bool frozen) {
    if (!car) return;
    if (Rigidbody* rb = car->getComponent<Rigidbody>()) rb->setKinematic(frozen);
}

bool isFrozen(const Object* car) {
    // No car, or a car without a rigid body, counts as not frozen.
    const Rigidbody* rb = car ? car->getComponent<Rigidbody>() : nullptr;
    return rb && rb->isKinematic;
}

void setResetPoint(vec3 position, quat rotation) {
    Object* cars = carsParent();
    if (!cars) return;
    // Only the heading is kept, so a tilted start point does not tilt the buses.
    const float heading = eulerDegFromQuat(rotation).y;
    for (size_t k = 0; k < cars->childCount(); ++k)
        if (auto* v = cars->child(k)->getComponent<VehicleController>()) v->setResetPose(position, heading);
}

}  // namespace kerb::bus
