#pragma once
// Draws a SceneDrawList with OpenGL 3.3 core (or ES 3.0) into an offscreen framebuffer, which the front end
// then shows (and reads back for screenshots: its pixels outlive the buffer swap). Needs a
// current GL context for its whole life.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace kerb {

/// What the renderer spends on the look (config/settings.json, "graphics.*").
struct RenderOptions {
    /// Samples per pixel; 0 draws without anti-aliasing; -1 chooses: 4 on a graphics card, 0 on
    /// a software rasteriser, where multisampling costs more than the rest of the frame.
    int msaa = -1;
    bool shadows = true;        // the sun's shadows over the area ahead of the camera
    int shadowSize = 1024;      // texels along a side of the shadow map
    float shadowRange = 40.f;   // metres from the centre of the shadowed square to its side
    /// The still meshes' shadows kept between frames (drawn again only when the square has moved
    /// far, the sun turned or they changed); false draws every caster every frame (comparisons).
    bool shadowCache = true;
    bool surfaces = true;       // textures, gloss and the sky; false draws plain colours
    /// Opaque meshes nearest first, so hidden pixels are rarely shaded; false keeps the draw
    /// list's order (comparisons).
    bool nearestFirst = true;
    /// Each draw uses the mesh program with no more surface paths than it needs; false uses the
    /// general one for all (comparisons).
    bool fittedPrograms = true;
    /// Detailed meshes drawn small (far cars, their wheels, and their shadows) use coarser
    /// copies whose merged vertices lie within a pixel or two; false draws every mesh whole
    /// (comparisons).
    bool detailLevels = true;
};

/// The options as config/settings.json sets them ("graphics.msaa", "graphics.shadows",
/// "graphics.shadowSize", "graphics.surfaces"); the defaults above where it says nothing.
RenderOptions renderOptionsFromSettings();

/// Draw calls of the last frame, by kind.
struct RenderStats {
    int meshDrawCalls = 0;    // meshes drawn one by one
    int batchDrawCalls = 0;   // merged still meshes
    int shadowDrawCalls = 0;  // into the sun's shadow maps
    int stillShadowDraws = 0; // 1 when the still casters' shadow map was drawn again
    int otherDrawCalls = 0;   // sky, sprites, flares, interface
    int64_t triangles = 0, shadowTriangles = 0;  // of meshes and batches
    int total() const { return meshDrawCalls + batchDrawCalls + shadowDrawCalls + otherDrawCalls; }
};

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
    /// Copies the last frame into the rectangle (x, y from the top-left, pixels) of a window
    /// of windowWidth x windowHeight; the rest of the window is black.
    void blitToWindow(int windowWidth, int windowHeight, int x, int y, int width, int height);
    /// The last frame, RGBA, top row first. False before the first frame.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    bool hasFrame() const;
    /// Waits until everything drawn so far is done, as a window's buffer swap does (figures).
    void finish();
    const RenderStats& stats() const;
    void setOptions(const RenderOptions& options);
    const RenderOptions& options() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kerb
