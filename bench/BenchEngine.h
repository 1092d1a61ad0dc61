#pragma once
// The engine the benchmarks run frames through, with every module registered, as in the game.
#include "modules/Modules.h"
#include "platform/engine/Engine.h"

namespace kerb::bench {

inline Engine& engine() {
    static Engine* e = [] {
        registerModules();
        return new Engine();
    }();
    return *e;
}

}  // namespace kerb::bench
