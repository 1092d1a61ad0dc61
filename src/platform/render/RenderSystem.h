#pragma once
// The renderer's engine module: last in each frame, when a front end has attached a GL
// renderer, it gathers the frame's draw list from the world and draws it. Without a renderer
// (headless) it does nothing.
#include "platform/core/World.h"
#include "platform/render/DrawList.h"
#include "platform/render/StaticBatches.h"

namespace kerb {

class GlRenderer;

class RenderSystem {
public:
    static RenderSystem& get();
    /// The front end that owns the GL context attaches its renderer (nullptr detaches).
    void attach(GlRenderer* r) { renderer_ = r; }
    GlRenderer* renderer() const { return renderer_; }
    /// Draws the world as it is now (screenshots taken before any frame ran).
    void renderNow();
    const SceneDrawList& lastList() const { return list_; }
    /// Still meshes drawn merged (on by default); off draws each mesh on its own (comparisons).
    void setStaticBatching(bool on);
    bool staticBatching() const { return batching_; }
    const StaticBatches& staticBatches() const { return batches_; }

private:
    RenderSystem() = default;
    GlRenderer* renderer_ = nullptr;
    SceneDrawList list_;
    StaticBatches batches_;
    bool batching_ = true;
};

}  // namespace kerb
