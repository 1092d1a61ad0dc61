#pragma once
// Values of the bus menus that live only in memory, for the length of one run.
#include <cstdint>

namespace kerb {

struct GameConstants {
    /// The environment chosen last on the environment screen; 1 at the start of every run.
    static inline int32_t enviormentNo = 1;
};

}  // namespace kerb
