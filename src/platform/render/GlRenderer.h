#pragma once
// Draws a SceneDrawList with OpenGL 3.3 core into an offscreen framebuffer, which the front end
// then shows (and reads back for screenshots: its pixels outlive the buffer swap). Needs a
// current GL context for its whole life.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace kerb {

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders; false (with a log line) when the context cannot run them.
    bool init();
    /// Draws a frame of `width` x `height` pixels into the offscreen framebuffer.
    void render(const SceneDrawList& list, int width, int height);
    /// Copies the last frame to the window's back buffer.
    void blitToWindow(int width, int height);
    /// The last frame, RGBA, top row first. False before the first frame.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    bool hasFrame() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kerb
