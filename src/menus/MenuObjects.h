#pragma once
// Small helpers the menu screens share for the scene objects they switch and the clicks they
// play: a reference the designer left empty, or whose target is gone, is skipped instead of
// dereferenced.
#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb::menu {

inline void show(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(true);
}
inline void hide(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(false);
}
inline void setShown(const ObjectRef& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}
/// Plays `clip` once on the audio source of the component's own object.
void playOnce(const Component& owner, const AudioClip& clip);

}  // namespace kerb::menu
