#include "platform/render/DrawList.h"

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Textures.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

namespace kerb {

void SceneDrawList::clear() {
    views.clear();
    meshes.clear();
    sprites.clear();
    flares.clear();
    ui.clear();
    lightColor = vec3(0.f);
    fog = false;
    sky = true;
}

namespace {

// Each kind of drawable from the world's type index, in scene order: no walk over the scene.
template <class T, class F>
void forEachLive(F&& f) {
    for (Component* c : World::get().componentsOf(typeInfoOf<T>()))
        if (c->isActiveAndEnabled()) f(*static_cast<T*>(c));
}

void gather(SceneDrawList& out, bool& haveEnv, bool& haveLight) {
    forEachLive<MeshRenderer>([&](const MeshRenderer& r) {
        const Object& o = r.object();
        MeshFilter* filter = o.getComponent<MeshFilter>();
        if (!filter) return;
        const auto& mesh = filter->mesh();
        if (mesh->indices.empty()) return;
        out.meshes.push_back({mesh, o.localToWorld(), r.color, r.unlit, r.texture, r.mappingMode(), r.tile, r.gloss});
    });
    forEachLive<SpriteRenderer>([&](const SpriteRenderer& s) {
        const vec2 h = s.size * 0.5f;
        SpriteDraw d;
        d.texture = s.sprite;
        d.color = s.color;
        const vec2 k[4] = {{-h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}};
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

void buildDrawList(SceneDrawList& out) {
    out.clear();
    out.screenWidth = Application::screenWidth();
    out.screenHeight = Application::screenHeight();
    const SceneDrawList defaults;
    out.skyColor = defaults.skyColor;
    out.ambientColor = defaults.ambientColor;
    bool haveEnv = false, haveLight = false;
    gather(out, haveEnv, haveLight);
    if (!haveLight) out.ambientColor = glm::max(out.ambientColor, vec3(0.8f));  // no light: keep things visible

    bool first = true;
    for (Camera* c : Camera::allCameras()) {
        ViewDraw v;
        v.view = c->viewMatrix();
        v.proj = c->projectionMatrix();
        v.position = c->object().position();
        v.right = c->object().right();
        v.up = c->object().up();
        v.viewport = c->pixelRect();
        v.clearColor = first;
        first = false;
        out.views.push_back(v);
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
