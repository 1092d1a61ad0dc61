#pragma once
// Input state for the current frame: keys, axes, pointers and touches. The front end feeds it
// from SDL events (the console and tests feed it directly); components read it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace kerb {

/// One pointer: the mouse acts as touch 0; real touches get their own ids.
struct Pointer {
    int id = 0;
    vec2 position{0.f};  // screen pixels, origin top-left
    vec2 delta{0.f};     // movement since last frame, pixels
    bool down = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
};

class Input {
public:
    /// Keys by name: "escape" (the back key), "up", "down", "left", "right", "w", "a", "s", "d",
    /// "space", "return", "f11", single letters and digits.
    static bool key(std::string_view name);
    /// True only in the frame the key went down / up.
    static bool keyDown(std::string_view name);
    static bool keyUp(std::string_view name);

    /// Axes in -1..1: "Horizontal" (steer: left/right, a/d), "Vertical" (throttle: up/down, w/s),
    /// "Mouse X", "Mouse Y" (pointer movement this frame, in hundredths of the screen width).
    static float axis(std::string_view name);

    static const std::vector<Pointer>& pointers();
    static const Pointer* pointer(int id);

    // Feeding (front ends, console, tests).
    static void setKey(std::string_view name, bool down);
    static void pointerDown(int id, vec2 pos);
    static void pointerMove(int id, vec2 pos);
    static void pointerUp(int id, vec2 pos);
    /// Called once a frame before the input phase ends: turns this frame's edges into history.
    static void endFrame();
    static void reset();

    /// "keyboard" or "touch": whether the vehicles read the on-screen controls.
    static const std::string& mode();
    static void setMode(std::string_view mode);
};

}  // namespace kerb
