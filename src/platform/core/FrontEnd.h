#pragma once
// Front ends drive the frame loop: headless (fixed delta, no renderer), windowed and offscreen
// (platform/render/WindowFrontEnd.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kerb {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual std::string name() const = 0;
    /// Handles window and input events; false once the player closed the window.
    virtual bool pumpEvents() = 0;
    /// Seconds the coming frame covers (fixed headless; measured and clamped in a window).
    virtual float frameDelta() = 0;
    /// Shows the rendered frame.
    virtual void present() {}
    /// The last rendered frame as RGBA rows, top row first; false without a renderer.
    virtual bool capture(std::vector<uint8_t>& rgba, int& width, int& height) { return false; }
};

class HeadlessFrontEnd : public FrontEnd {
public:
    explicit HeadlessFrontEnd(float frameDt) : dt_(frameDt > 0.f ? frameDt : 1.f / 60.f) {}
    std::string name() const override { return "headless"; }
    bool pumpEvents() override { return true; }
    float frameDelta() override { return dt_; }

private:
    float dt_;
};

}  // namespace kerb
