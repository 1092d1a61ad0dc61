/*
 * Front-end calls write key and pointer changes into one shared State, and the query functions
 * read it back during the frame. Keys and pointers keep both a lasting level (down) and one-frame
 * edges (pressed, released), while pointer changes are also queued in order for replay. endFrame()
 * wipes the edges, movement and queue but leaves held things held, so it has to run after the
 * frame's last reader and before the next frame's input is fed.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <map>

#include "platform/core/Application.h"
#include "platform/core/World.h"

namespace kerb {
namespace {
struct KeyState {
    bool down = false, pressed = false, released = false;
};
struct State {
    // std::less<> lets find() look up a string_view without building a std::string.
    std::map<std::string, KeyState, std::less<>> keys;
    std::vector<Pointer> pointers;
    std::vector<PointerEvent> events;
    std::string mode = "keyboard";
};
State& st() {
    static State s;
    return s;
}
const KeyState* find(std::string_view name) {
    // A key that was never fed has no entry, so callers get nullptr and report it as not held.
    auto& k = st().keys;
    auto it = k.find(name);
    return it == k.end() ? nullptr : &it->second;
}
float pair(std::string_view neg1, std::string_view neg2, std::string_view pos1, std::string_view pos2) {
    float v = 0.f;
    // Either name of a side counts once, and opposite sides cancel: "left" with "a" gives -1,
    // "left" with "d" gives 0.
    if (Input::key(neg1) || Input::key(neg2)) v -= 1.f;
    if (Input::key(pos1) || Input::key(pos2)) v += 1.f;
    return v;
}
}  // namespace

bool Input::key(std::string_view name) {
    const KeyState* k = find(name);
    // A tap that went down and up between two frames still counts as held for that frame.
    return k && (k->down || k->pressed);
}
bool Input::keyDown(std::string_view name) {
    const KeyState* k = find(name);
    return k && k->pressed;
}
bool Input::keyUp(std::string_view name) {
    const KeyState* k = find(name);
    return k && k->released;
}

float Input::axis(std::string_view name) {
    if (name == "Horizontal") return pair("left", "a", "right", "d");
    if (name == "Vertical") return pair("down", "s", "up", "w");
    if (name == "Mouse X" || name == "Mouse Y") {
        vec2 d(0.f);
        if (const Pointer* m = pointer(0)) d = m->delta;
        // A mouse that is absent or still gives way to the first touch that moved.
        if (d == vec2(0.f))
            for (const auto& p : st().pointers)
                if (p.id != 0 && p.delta != vec2(0.f)) {
                    d = p.delta;
                    break;
                }
        // On a screen 1920 pixels wide one unit is 19.2 pixels, so a 96 pixel move reads as 5. Y
        // is negated because pixel rows grow downward.
        const float perUnit = static_cast<float>(Application::screenWidth()) / 100.f;
        return (name == "Mouse X" ? d.x : -d.y) / perUnit;
    }
    return 0.f;
}

const std::vector<Pointer>& Input::pointers() { return st().pointers; }

// The result points into the pointer list, so use it at once: a new pointer or endFrame() can move
// or remove the entry.
const Pointer* Input::pointer(int id) {
    for (const auto& p : st().pointers)
        if (p.id == id) return &p;
    return nullptr;
}

int Input::touchCount() {
    int n = 0;
    for (const auto& p : st().pointers)
        if (p.id != 0) ++n;
    return n;
}

const Pointer* Input::touch(int index) {
    if (index < 0) return nullptr;
    // The index counts down on touches only, since the id test comes first: with ids 0, 5, 7,
    // index 1 passes 5 and returns 7.
    for (const auto& p : st().pointers)
        if (p.id != 0 && index-- == 0) return &p;
    return nullptr;
}

const std::vector<PointerEvent>& Input::pointerEvents() { return st().events; }

void Input::setKey(std::string_view name, bool down) {
    auto& k = st().keys[std::string(name)];
    // Edges come from changes of level, so repeated downs from a held key add no new press. A tap
    // within one frame leaves both edges set and down false.
    if (down && !k.down) k.pressed = true;
    if (!down && k.down) k.released = true;
    k.down = down;
}

namespace {
Pointer& slot(int id) {
    for (auto& p : st().pointers)
        if (p.id == id) return p;
    // Growing the list may move its entries, so references from earlier slot() calls don't survive
    // this.
    st().pointers.push_back(Pointer{id});
    return st().pointers.back();
}
void record(PointerEvent::Kind k, int id, vec2 pos) { st().events.push_back({k, id, pos}); }
}  // namespace

void Input::pointerDown(int id, vec2 pos) {
    Pointer& p = slot(id);
    // The jump from the last known position to the press is not movement, so it must not reach the
    // axes.
    p.delta = vec2(0.f);
    p.position = pos;
    p.down = true;
    p.pressedThisFrame = true;
    record(PointerEvent::Kind::Down, id, pos);
}
void Input::pointerMove(int id, vec2 pos) {
    Pointer& p = slot(id);
    // Several moves in one frame add up: x going 10, 14, 20 leaves a delta of 10.
    p.delta += pos - p.position;
    p.position = pos;
    record(PointerEvent::Kind::Move, id, pos);
}
void Input::pointerUp(int id, vec2 pos) {
    Pointer& p = slot(id);
    const bool wasDown = p.down;
    p.delta += pos - p.position;
    p.position = pos;
    p.down = false;
    if (!wasDown) return;  // a stray release (focus came back mid-click) is not an event
    p.releasedThisFrame = true;
    record(PointerEvent::Kind::Up, id, pos);
}

void Input::releaseAll() {
    // setKey() finds the entry that already exists, so the map does not grow under this loop.
    for (auto& [n, k] : st().keys)
        if (k.down) setKey(n, false);
    for (auto& p : st().pointers)
        if (p.down) {
            p.down = false;
            p.releasedThisFrame = true;
            record(PointerEvent::Kind::Up, p.id, p.position);
        }
}

// Lifted touches stay listed until this point, which lets the frame's readers still see their
// release.
void Input::endFrame() {
    for (auto& [n, k] : st().keys) k.pressed = k.released = false;
    auto& ps = st().pointers;
    for (auto& p : ps) {
        p.pressedThisFrame = p.releasedThisFrame = false;
        p.delta = vec2(0.f);
    }
    // Lifted touches are forgotten; the mouse (id 0) keeps its position for hovering.
    ps.erase(std::remove_if(ps.begin(), ps.end(), [](const Pointer& p) { return !p.down && p.id != 0; }), ps.end());
    st().events.clear();
}

// The mode survives a reset; only keys, pointers and queued events are dropped.
void Input::reset() {
    st().keys.clear();
    st().pointers.clear();
    st().events.clear();
}

const std::string& Input::mode() { return st().mode; }
void Input::setMode(std::string_view mode) { st().mode = std::string(mode); }

}  // namespace kerb
