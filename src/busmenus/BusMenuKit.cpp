/*
 * Gives the bus menu screens shared sound, loading and index helpers that hold no state except a
 * click counter. Sounds are looked up by object name at each call, so no reference is kept across
 * scenes, and a missing one costs only a log line.
 */
#include "busmenus/BusMenuKit.h"

#include "menus/MenuObjects.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/World.h"
#include "platform/ui/Slider.h"

namespace kerb::busmenu {

namespace {
AudioSource* sourceOf(std::string_view name) {
    Object* o = World::get().find(name);
    AudioSource* s = o ? o->getComponent<AudioSource>() : nullptr;
    if (!s) Log::warning("no scene object \"" + std::string(name) + "\" with an AudioSource: no sound");
    return s;
}
}  // namespace

namespace {
long clicks = 0;
}

long clickCount() { return clicks; }

void click() {
    ++clicks;
    if (AudioSource* s = sourceOf("buttonclick")) s->play();
}

void playMusic(std::string_view name) {
    if (AudioSource* s = sourceOf(name)) s->play();
}

void loadWithProgress(Component& owner, std::string scene, const ObjectRef& loading, const Ref<Slider>& slider) {
    menu::show(loading);
    // Back to the minimum first, so the position of an earlier load does not show.
    if (Slider* s = slider.get()) s->setValue(s->minValue, false);
    owner.startRoutine(kerb::loadWithProgress(std::move(scene), [slider](float p) {
        if (Slider* s = slider.get()) s->setNormalizedValue(p);
    }));
}

int boundIndex(int value, int count, std::string_view what) {
    // With a count of 5, 4 is kept, while 5 and -1 both give 0.
    if (value >= 0 && value < count) return value;
    Log::warning(std::string(what) + " " + std::to_string(value) + " is out of range 0.." + std::to_string(count - 1) +
            ": using the first");
    return 0;
}

}  // namespace kerb::busmenu
