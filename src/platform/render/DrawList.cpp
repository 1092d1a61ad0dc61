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

void visit(const Object& o, SceneDrawList& out, bool& haveEnv, bool& haveLight) {
    if (!o.activeInHierarchy() || o.markedForDestroy()) return;
    // Exact type tests: cheaper than a chain of dynamic casts on every component every frame.
    static const TypeInfo* const kRenderer = &typeInfoOf<MeshRenderer>();
    static const TypeInfo* const kSprite = &typeInfoOf<SpriteRenderer>();
    static const TypeInfo* const kFlare = &typeInfoOf<LensFlare>();
    static const TypeInfo* const kLight = &typeInfoOf<Light>();
    static const TypeInfo* const kEnv = &typeInfoOf<Environment>();
    for (const auto& cp : o.components()) {
        const Component* c = cp.get();
        if (!c->isActiveAndEnabled()) continue;
        const TypeInfo* t = &c->type();
        if (t != kRenderer && t != kSprite && t != kFlare && t != kLight && t != kEnv) continue;
        if (auto* r = dynamic_cast<const MeshRenderer*>(c)) {
            MeshFilter* filter = o.getComponent<MeshFilter>();
            if (!filter) continue;
            const auto& mesh = filter->mesh();
            if (mesh->indices.empty()) continue;
            out.meshes.push_back({mesh, o.localToWorld(), r->color, r->unlit, r->texture, r->mappingMode(), r->tile, r->gloss});
        } else if (auto* s = dynamic_cast<const SpriteRenderer*>(c)) {
            const vec2 h = s->size * 0.5f;
            SpriteDraw d;
            d.texture = s->sprite;
            d.color = s->color;
            const vec2 k[4] = {{-h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}};
            for (int i = 0; i < 4; ++i) d.corners[i] = o.transformPoint(vec3(k[i], 0.f));
            out.sprites.push_back(std::move(d));
        } else if (auto* f = dynamic_cast<const LensFlare*>(c)) {
            out.flares.push_back({o.position(), f->color, f->size * f->brightness});
        } else if (auto* l = dynamic_cast<const Light*>(c)) {
            if (haveLight) continue;
            haveLight = true;
            out.lightDirection = o.forward();
            out.lightColor = l->color * l->intensity;
        } else if (auto* e = dynamic_cast<const Environment*>(c)) {
            if (haveEnv) continue;
            haveEnv = true;
            out.skyColor = e->skyColor;
            out.ambientColor = e->ambientColor;
            out.fog = e->fog;
            out.fogColor = e->fogColor;
            out.fogStart = e->fogStart;
            out.fogEnd = e->fogEnd;
            out.sky = e->sky;
        }
    }
    for (const Object* ch : o.children()) visit(*ch, out, haveEnv, haveLight);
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
    for (const Object* r : World::get().roots()) visit(*r, out, haveEnv, haveLight);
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
