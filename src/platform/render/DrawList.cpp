/*
 * Collects one frame from the world into a flat list the renderer can draw without looking at the
 * scene. Sprites, flares, light and environment come first, then the active cameras' views, then
 * the meshes and batches, then the interface. The order matters: culling tests meshes against the
 * views and the fog distance that the earlier steps put in the list. Components are visited in the
 * world's own order, so the first active light and the first active environment win.
 */
#include "platform/render/DrawList.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/StaticBatches.h"
#include "platform/render/Textures.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

namespace kerb {

void SceneDrawList::clear() {
    views.clear();
    meshes.clear();
    batches.clear();
    sprites.clear();
    flares.clear();
    ui.clear();
    lightColor = vec3(0.f);
    fog = false;
    sky = true;
    culled = false;
}

namespace {

bool gCulling = true;

// What the cameras see: each view's frustum planes, and a distance past which nothing shows.
struct Sight {
    struct View {
        vec4 planes[6];  // inside when dot(xyz, p) + w >= 0
        vec3 eye;
        bool perspective;
    };
    std::vector<View> views;
    float farLimit = 0.f;  // metres; 0 for none
    float shadowReach = 0.f;  // metres around the first view kept for the sun's shadows

    // c is the centre and e the half size of a world box. The test errs toward keeping: a box
    // beyond a frustum corner may pass all six planes and be drawn unseen.
    bool sees(const vec3& c, const vec3& e) const {
        // Near the first view a mesh may cast a shadow into the picture from outside it.
        if (shadowReach > 0.f && !views.empty() && glm::length(glm::clamp(views.front().eye, c - e, c + e) - views.front().eye) <= shadowReach)
            return true;
        for (const View& v : views) {
            bool inside = true;
            for (const vec4& p : v.planes) {
                const vec3 n(p);
                // The centre's distance plus the box's reach along the normal is that of its
                // farthest-in corner; when even that is negative the whole box is outside. Only
                // the sign counts, so the planes need no normalising.
                if (glm::dot(n, c) + p.w + glm::dot(glm::abs(n), e) < 0.f) {
                    inside = false;
                    break;
                }
            }
            if (!inside) continue;
            if (farLimit > 0.f && v.perspective) {
                // Measured to the box's nearest point, so a long mesh stays while any of it is
                // nearer than the limit.
                const vec3 nearest = glm::clamp(v.eye, c - e, c + e);
                if (glm::length(nearest - v.eye) > farLimit) continue;
            }
            return true;
        }
        return false;
    }
};

// cameras must match views one to one, as buildDrawList fills them, because the projection kind is
// read by index.
Sight sightOf(const std::vector<ViewDraw>& views, const std::vector<Camera*>& cameras, const SceneDrawList& list,
              float shadowReach) {
    Sight s;
    s.shadowReach = shadowReach;
    for (size_t i = 0; i < views.size(); ++i) {
        const mat4 m = views[i].proj * views[i].view;
        auto row = [&](int r) { return vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
        Sight::View v;
        // Clip space holds a point when -w <= x <= w, and likewise y and z, so each axis gives the
        // planes w + x >= 0 and w - x >= 0.
        for (int k = 0; k < 3; ++k) {
            v.planes[2 * k] = row(3) + row(k);
            v.planes[2 * k + 1] = row(3) - row(k);
        }
        v.eye = views[i].position;
        v.perspective = !cameras[i]->orthographic;
        s.views.push_back(v);
    }
    // Past the fog's end a mesh is drawn in the fog's colour: unseen only where that is the sky's.
    if (list.fog && list.fogEnd > list.fogStart && glm::all(glm::lessThan(glm::abs(list.fogColor - list.skyColor), vec3(0.5f / 255.f))))
        s.farLimit = list.fogEnd;
    return s;
}

// Each kind of drawable from the world's type index, in scene order: no walk over the scene.
template <class T, class F>
void forEachLive(F&& f) {
    for (Component* c : World::get().componentsOf(typeInfoOf<T>()))
        if (c->isActiveAndEnabled()) f(*static_cast<T*>(c));
}

void gatherMeshes(SceneDrawList& out, const Sight* sight, StaticBatches* batches) {
    if (batches) batches->begin();
    forEachLive<MeshRenderer>([&](MeshRenderer& r) {
        const Object& o = r.object();
        MeshFilter* filter = o.getComponent<MeshFilter>();
        if (!filter) return;
        const auto& mesh = filter->mesh();
        if (mesh->indices.empty()) return;
        // Asked before the culling, so the batcher is offered meshes wherever the cameras look. A
        // mesh taken here is drawn through its batch, and adding it to the list as well would draw
        // it twice.
        if (batches && batches->take(r, mesh)) return;
        const mat4 model = o.localToWorld();
        if (sight) {
            vec3 c, e;
            worldBox(model, mesh->bounds, c, e);
            if (!sight->sees(c, e)) return;
        }
        out.meshes.push_back({mesh, model, r.color, r.unlit, r.texture, r.mappingMode(), r.tile, r.gloss});
    });
    if (!batches) return;
    batches->finish();
    for (const auto& b : batches->batches())
        if (!sight || sight->sees(b->center, b->extents)) out.batches.push_back(b);
}

void gather(SceneDrawList& out, bool& haveEnv, bool& haveLight) {
    forEachLive<SpriteRenderer>([&](const SpriteRenderer& s) {
        const vec2 h = s.size * 0.5f;
        SpriteDraw d;
        d.texture = s.sprite;
        d.color = s.color;
        const vec2 k[4] = {{-h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}};
        // The corner order is the one the renderer's texture coordinates expect.
        for (int i = 0; i < 4; ++i) d.corners[i] = s.object().transformPoint(vec3(k[i], 0.f));
        out.sprites.push_back(std::move(d));
    });
    forEachLive<LensFlare>([&](const LensFlare& f) { out.flares.push_back({f.object().position(), f.color, f.size * f.brightness}); });
    forEachLive<Light>([&](const Light& l) {
        if (haveLight) return;
        haveLight = true;
        out.lightDirection = l.object().forward();
        out.lightColor = l.color * l.intensity;
    });
    forEachLive<Environment>([&](const Environment& e) {
        if (haveEnv) return;
        haveEnv = true;
        out.skyColor = e.skyColor;
        out.ambientColor = e.ambientColor;
        out.fog = e.fog;
        out.fogColor = e.fogColor;
        out.fogStart = e.fogStart;
        out.fogEnd = e.fogEnd;
        out.sky = e.sky;
    });
}

}  // namespace

void setDrawListCulling(bool on) { gCulling = on; }

void buildDrawList(SceneDrawList& out, float shadowReach, StaticBatches* batches) {
    out.clear();
    out.screenWidth = Application::screenWidth();
    out.screenHeight = Application::screenHeight();
    // clear leaves these two colours alone, so without this reset a world that lost its
    // Environment would keep the last one's.
    const SceneDrawList defaults;
    out.skyColor = defaults.skyColor;
    out.ambientColor = defaults.ambientColor;
    bool haveEnv = false, haveLight = false;
    gather(out, haveEnv, haveLight);
    // Raised per channel: the default 0.42 becomes 0.8, while a channel at 0.9 stays.
    if (!haveLight) out.ambientColor = glm::max(out.ambientColor, vec3(0.8f));  // no light: keep things visible

    bool first = true;
    const std::vector<Camera*> cameras = Camera::allCameras();
    for (Camera* c : cameras) {
        ViewDraw v;
        v.view = c->viewMatrix();
        v.proj = c->projectionMatrix();
        v.position = c->object().position();
        v.right = c->object().right();
        v.up = c->object().up();
        v.viewport = c->pixelRect();
        // Only the first view paints the sky behind itself; later ones draw over what is there.
        v.clearColor = first;
        first = false;
        out.views.push_back(v);
    }
    out.culled = gCulling;
    // With no view there is nothing to test against, so the meshes go in untested.
    if (gCulling && !out.views.empty()) {
        const Sight sight = sightOf(out.views, cameras, out, shadowReach);
        gatherMeshes(out, &sight, batches);
    } else {
        gatherMeshes(out, nullptr, batches);
    }
    UiSystem::get().buildDrawList(out.ui);
}

void checkSprites() {
    World::get().forEachObject([](Object& o) {
        for (const auto& cp : o.components()) {
            if (auto* s = dynamic_cast<const SpriteRenderer*>(cp.get())) Textures::check(s->sprite);
            else if (auto* i = dynamic_cast<const Image*>(cp.get())) Textures::check(i->sprite);
        }
    });
}

}  // namespace kerb
