/*
 * Plays a component's click through the audio source on its own object, or logs which component
 * and object lack one.
 */
#include "menus/MenuObjects.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace kerb::menu {

void playOnce(const Component& owner, const AudioClip& clip) {
    if (AudioSource* s = owner.object().getComponent<AudioSource>()) {
        s->playOneShot(clip);
        return;
    }
    logLine(owner.typeName() + " on " + owner.object().path() + " has no AudioSource for its clicks");
}

}  // namespace kerb::menu
