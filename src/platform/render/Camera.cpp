/*
 * Turns an object's pose and the lens fields into view and projection matrices, and converts
 * points between world space, viewport fractions and window pixels. The conversions build on one
 * another: pixelRect gives the rectangle, aspect its proportions, projectionMatrix takes that
 * aspect, and the point and ray functions apply or invert the same two matrices, so drawing and
 * picking agree. The search for the main camera is cached behind three change counters.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Application.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace kerb {

namespace {
// Engine space is left-handed; OpenGL's eye space is right-handed and looks down -z.
const mat4 kFlipZ = glm::scale(mat4(1.f), vec3(1.f, 1.f, -1.f));

float sane(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

Camera* Camera::main() {
    // Asked for every physics step by some components: answered from the last search until a
    // camera comes or goes, is switched, or a tag changes.
    static struct {
        uint64_t cameras = ~0ull, switches = 0, tags = 0;
        Camera* found = nullptr;
    } cache;
    const World& w = World::get();
    const TypeInfo& type = typeInfoOf<Camera>();
    const uint64_t cameras = w.componentsVersion(type);
    if (cameras == cache.cameras && switches_ == cache.switches && Object::tagVersion() == cache.tags) return cache.found;
    Camera* found = nullptr;
    const auto& all = w.componentsOf(type);
    for (Component* c : all)
        if (c->isActiveAndEnabled() && c->object().compareTag("MainCamera")) {
            found = static_cast<Camera*>(c);
            break;
        }
    for (size_t i = 0; !found && i < all.size(); ++i)
        if (all[i]->isActiveAndEnabled()) found = static_cast<Camera*>(all[i]);
    // A null result is kept too, so a scene without a camera is not searched again on each call.
    cache = {cameras, switches_, Object::tagVersion(), found};
    return found;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : World::get().findComponents<Camera>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

vec4 Camera::pixelRect() const {
    const float w = static_cast<float>(Application::screenWidth()), h = static_cast<float>(Application::screenHeight());
    vec4 r = rect;
    for (int i = 0; i < 4; ++i) r[i] = std::clamp(sane(r[i], i < 2 ? 0.f : 1.f), 0.f, 1.f);
    // At least one pixel each way, so aspect does not divide by zero. A rect width of 0.5 in a
    // 1280 pixel window gives 640.
    return {r.x * w, r.y * h, std::max(1.f, r.z * w), std::max(1.f, r.w * h)};
}

float Camera::aspect() const {
    const vec4 r = pixelRect();
    return r.z / r.w;
}

mat4 Camera::viewMatrix() const {
    const Object& o = object();
    const mat4 camToWorld = glm::translate(mat4(1.f), o.position()) * glm::mat4_cast(o.rotation());
    // The pose leaves out the object's scale, so scaling the object does not distort the view. A
    // point 5 m ahead has z = 5 before the flip and -5 after it.
    return kFlipZ * glm::inverse(camToWorld);
}

mat4 Camera::projectionMatrix() const {
    const float n = std::max(1e-4f, sane(nearClipPlane, 0.3f));
    // Far stays a little past near, since equal planes would divide by zero in the projection.
    const float f = std::max(n * 1.001f, sane(farClipPlane, 1000.f));
    if (orthographic) {
        const float h = std::max(1e-4f, sane(orthographicSize, 5.f)), w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    const float fov = std::clamp(sane(fieldOfView, 60.f), 1e-3f, 179.f);
    return glm::perspective(glm::radians(fov), aspect(), n, f);
}

vec3 Camera::worldToViewportPoint(vec3 p) const {
    const vec4 clip = projectionMatrix() * viewMatrix() * vec4(p, 1.f);
    const float depthAhead = glm::dot(p - object().position(), object().forward());
    // A point in the plane of the eye has w = 0; the tiny divisor keeps the result finite.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const vec2 ndc = vec2(clip) / w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, depthAhead};
}

vec3 Camera::worldToScreenPoint(vec3 p) const {
    const vec3 v = worldToViewportPoint(p);
    const vec4 r = pixelRect();
    return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Camera::Ray Camera::screenPointToRay(vec2 s) const {
    const vec4 r = pixelRect();
    // Pixels to -1..1: in an 800 pixel wide rectangle at x = 0, s.x = 600 gives 0.5.
    const vec2 ndc((s.x - r.x) / r.z * 2.f - 1.f, (s.y - r.y) / r.w * 2.f - 1.f);
    const mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    vec4 a = inv * vec4(ndc, -1.f, 1.f), b = inv * vec4(ndc, 1.f, 1.f);
    a /= a.w;
    b /= b.w;
    return {vec3(a), glm::normalize(vec3(b) - vec3(a))};
}

vec3 Camera::screenToWorldPoint(vec3 s) const {
    const Ray ray = screenPointToRay(vec2(s));
    const float along = glm::dot(ray.direction, object().forward());
    const vec3 start = orthographic ? ray.origin - object().forward() * std::max(1e-4f, nearClipPlane) : object().position();
    // s.z is measured along forward, so a slanted ray goes farther: at 60 degrees off forward the
    // cosine is 0.5 and z = 10 becomes 20 m.
    return start + ray.direction * (s.z / (std::abs(along) > 1e-6f ? along : 1e-6f));
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("rect", &Camera::rect)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .method("SetFieldOfView", &Camera::SetFieldOfView);
}

}  // namespace kerb
