#pragma once
// The engine: the systems a frame runs, by name, and the one function that runs a frame in order.
// app/main.cpp makes one; tests and tools make their own (the systems are shared, so any number
// of Engine objects drive the same world).
#include <string>
#include <vector>

namespace kerb {

class World;
class PhysicsWorld;
class UiSystem;
class AdMediation;
class AdOverlay;
class Autopilot;
class RenderSystem;
class Store;
class SceneManager;

class Engine {
public:
    Engine();

    /// One whole frame of `unscaledDt` seconds, in the order of docs/design.md section 2.
    void frame(float unscaledDt);
    /// A fresh run (tests): every object destroyed and every system's state dropped.
    void reset();

    /// When set, each step of a frame appends its name here (the frame-order test).
    void traceSteps(std::vector<std::string>* steps) { trace_ = steps; }

    World& world;
    PhysicsWorld& physics;
    UiSystem& ui;
    AdMediation& ads;
    AdOverlay& adOverlay;
    Autopilot& autopilot;
    RenderSystem& render;
    Store& store;
    SceneManager& scenes;

private:
    void step(const char* name) {
        if (trace_) trace_->emplace_back(name);
    }
    std::vector<std::string>* trace_ = nullptr;
};

}  // namespace kerb
