#pragma once
// The shipped free-roam scene made ready to drive by the keys, for the drive tests.
#include "../platform/core/CoreFixture.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/input/Input.h"
#include "state/Keys.h"

namespace kerb::test {

/// Fresh keyboard input, the tutorial marked done, "FreeMode" loaded and two frames run; the
/// player's car, or null when the scene could not be loaded or has none.
inline Object* loadFreeRoamForKeys() {
    Input::reset();
    Input::setMode("keyboard");
    keys::TutorialDone.write(1);
    if (!SceneManager::get().loadNow("FreeMode").ok()) return nullptr;
    for (int i = 0; i < 2; ++i) test::engine().frame(1.f / 60.f);
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    return m ? m->target.get() : nullptr;
}

}  // namespace kerb::test
