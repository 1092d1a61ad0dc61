#pragma once
// Input state for the current frame: keys, axes, pointers and touches. The front end feeds it
// from SDL events (the console and tests feed it directly); components read it. Positions here
// are window pixels with the origin at the top-left, as the device reports them; the UI turns
// them into its own bottom-left screen points.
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

/// One pointer change, in the order it happened. Several may arrive within one frame (a quick
/// tap goes down and up between two frames); the UI replays them in order.
struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int id = 0;
    vec2 position{0.f};  // screen pixels, origin top-left
};

class Input {
public:
    /// Keys by name: "escape" (the back key), "up", "down", "left", "right", "w", "a", "s", "d",
    /// "space", "return", "f11", single letters and digits.
    /// Held now, or pressed this frame (a tap shorter than a frame counts once).
    static bool key(std::string_view name);
    /// True only in the frame the key went down / up.
    static bool keyDown(std::string_view name);
    static bool keyUp(std::string_view name);

    /// Axes in -1..1: "Horizontal" (steer: left/right, a/d), "Vertical" (throttle: up/down, w/s),
    /// "Mouse X", "Mouse Y" (pointer movement this frame, in hundredths of the screen width;
    /// up is positive). The mouse counts first; without mouse movement, the first moving touch.
    static float axis(std::string_view name);

    static const std::vector<Pointer>& pointers();
    static const Pointer* pointer(int id);
    /// Pointers other than the mouse (real touches) that are down or lifted this frame.
    static int touchCount();
    /// The i-th real touch, in the order the fingers went down; nullptr when out of range.
    static const Pointer* touch(int index);
    /// Pointer changes since the end of the previous frame, oldest first.
    static const std::vector<PointerEvent>& pointerEvents();

    // Feeding (front ends, console, tests).
    static void setKey(std::string_view name, bool down);
    static void pointerDown(int id, vec2 pos);
    static void pointerMove(int id, vec2 pos);
    static void pointerUp(int id, vec2 pos);
    /// Lets go of every key and pointer (the window lost focus: nothing stays stuck down).
    static void releaseAll();
    /// Called once a frame after everything has read it: turns this frame's edges into history.
    static void endFrame();
    static void reset();

    /// "keyboard" or "touch": whether the vehicles read the on-screen controls.
    static const std::string& mode();
    static void setMode(std::string_view mode);
};

}  // namespace kerb
