#pragma once
// The windowed and offscreen front ends: SDL2 with an OpenGL 3.3 context and the GL renderer.
#include <memory>

#include "platform/core/FrontEnd.h"

namespace kerb {

/// A windowed (offscreen = false) or offscreen front end; nullptr when it cannot be made (no
/// display, no GL). `fixedDt` is the frame delta of an offscreen run.
std::unique_ptr<FrontEnd> makeWindowFrontEnd(bool offscreen, float fixedDt);

}  // namespace kerb
