#pragma once
// What the screens of the bus menus share: the click and music objects they find by name, the
// progress load behind their loading panels, and the bound on numbers they use as indexes.
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kerb {
class Slider;
}

namespace kerb::busmenu {

/// The shared click of these screens: the audio source of the scene object "buttonclick".
void click();
/// Clicks played so far in this run (tests count them).
long clickCount();
/// Starts the audio source of the scene object `name` (a screen's music).
void playMusic(std::string_view name);

/// The progress load: shows `loading`, starts loading `scene` (empty: the current scene again)
/// and moves `slider` with the load until the new scene replaces this one. The routine belongs
/// to `owner`.
void loadWithProgress(Component& owner, std::string scene, const ObjectRef& loading, const Ref<Slider>& slider);

/// `value` when it lies in 0..count-1; otherwise one log line naming `what` and 0, the first
/// element. `count` must be at least 1.
int boundIndex(int value, int count, std::string_view what);

/// Straight-line blend of two rotations, the short way round, normalised (`t` in 0..1).
inline quat nlerp(quat a, quat b, float t) {
    if (glm::dot(a, b) < 0.f) b = -b;
    return glm::normalize(a * (1.f - t) + b * t);
}

}  // namespace kerb::busmenu
