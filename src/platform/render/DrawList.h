#pragma once
// Everything one frame draws, gathered on the CPU from the world: the cameras' views, meshes
// with their world matrices and colours, world sprites, flares and the UI. The GL renderer only
// executes it, so building it is cheap to measure and needs no graphics context.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Mesh.h"
#include "platform/ui/UiDrawList.h"

namespace kerb {

struct ViewDraw {
    mat4 view{1.f};  // OpenGL eye space
    mat4 proj{1.f};
    vec3 position{0.f};
    vec3 right{1.f, 0.f, 0.f}, up{0.f, 1.f, 0.f};  // world axes of the camera, for flares
    vec4 viewport{0.f, 0.f, 1.f, 1.f};  // pixels
    bool clearColor = true;
};

struct MeshDraw {
    std::shared_ptr<const Mesh> mesh;
    mat4 model{1.f};
    vec4 color{1.f};
    bool unlit = false;
    // Surface (see MeshRenderer).
    std::string texture;
    int mapping = 0;
    vec2 tile{1.f};
    float gloss = 0.f;
};

struct StaticBatch;
class StaticBatches;

struct SpriteDraw {
    std::string texture;
    vec3 corners[4];  // bottom-left, top-left, top-right, bottom-right, world
    vec4 color{1.f};
};

struct FlareDraw {
    vec3 position{0.f};
    vec4 color{1.f};
    float radius = 0.5f;
};

struct SceneDrawList {
    vec3 skyColor{0.53f, 0.72f, 0.9f};
    vec3 ambientColor{0.42f, 0.45f, 0.5f};
    vec3 lightDirection{0.f, -1.f, 0.f};  // world, the way the light travels
    vec3 lightColor{0.f};                 // colour times intensity; 0 with no light
    bool fog = false;
    vec3 fogColor{0.7f};
    float fogStart = 0.f, fogEnd = 1.f;
    bool sky = true;  // the sky's gradient, sun and clouds behind the first view
    bool culled = false;  // views draw only what their frustum holds (the list also holds shadow casters)
    int screenWidth = 1, screenHeight = 1;

    std::vector<ViewDraw> views;
    std::vector<MeshDraw> meshes;
    /// Merged still meshes (StaticBatches) some view may see or that may cast into it.
    std::vector<std::shared_ptr<const StaticBatch>> batches;
    std::vector<SpriteDraw> sprites;
    std::vector<FlareDraw> flares;
    UiDrawList ui;

    void clear();
};

/// Gathers the current frame from the world (every active camera, renderer, sprite, flare and
/// canvas). Meshes no camera can see are left out: outside every view, or past the fog's end
/// when the fog there is the colour of the sky.
/// Meshes within `shadowReach` metres of the first view are kept wherever they are: they may cast
/// a shadow into the picture.
/// With `batches`, still opaque meshes are drawn merged (see StaticBatches) instead of one by one.
void buildDrawList(SceneDrawList& out, float shadowReach = 0.f, StaticBatches* batches = nullptr);
/// Leaving unseen meshes out is on by default; off draws every mesh (comparisons, debugging).
void setDrawListCulling(bool on);
/// Checks the sprite of every world sprite and UI image in the world, active or not, so a
/// missing picture is reported at scene load even when nothing draws (headless).
void checkSprites();

}  // namespace kerb
