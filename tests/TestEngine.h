#pragma once
// The engine the tests run frames through: the same systems and frame order as the game.
#include "platform/automation/Console.h"
#include "platform/engine/Engine.h"

namespace kerb::test {

inline Engine& engine() {
    static Engine e;
    return e;
}

/// A console whose frames are the test engine's, at the headless 1/60 s.
inline ConsoleHost consoleHost() {
    ConsoleHost h;
    h.frame = [dt = h.frameDt] { engine().frame(dt); };
    return h;
}

}  // namespace kerb::test
