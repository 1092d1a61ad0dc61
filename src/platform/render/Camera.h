#pragma once
// A camera. The engine's space is left-handed (X right, Y up, Z forward); the camera looks
// along its object's forward axis. Screen points are pixels with the origin at the bottom-left
// of the window, as the UI uses them.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Camera : public Component {
public:
    float fieldOfView = 60.f;    // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000.f;  // metres
    /// Cameras draw in order of depth; each later one draws over the earlier ones.
    float depth = 0.f;
    /// The part of the screen it draws to: x, y, width, height as fractions (0,0 bottom-left).
    vec4 rect{0.f, 0.f, 1.f, 1.f};
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view height, metres

    /// The first active camera tagged "MainCamera", else the first active camera; nullptr
    /// when there is none.
    static Camera* main();
    /// Every active camera, in drawing order (depth, then scene order).
    static std::vector<Camera*> allCameras();

    /// Width over height of the part of the screen it draws to.
    float aspect() const;
    /// World to OpenGL eye space (right-handed, looking down -z): the handedness flip lives here.
    mat4 viewMatrix() const;
    mat4 projectionMatrix() const;
    /// Screen point (pixels, bottom-left origin) of a world point; z is the distance in front of
    /// the camera along its forward axis (negative behind it), metres.
    vec3 worldToScreenPoint(vec3 worldPos) const;
    /// As worldToScreenPoint with x and y as fractions of the camera's rectangle.
    vec3 worldToViewportPoint(vec3 worldPos) const;
    /// The world point at a screen point and a distance z in front of the camera.
    vec3 screenToWorldPoint(vec3 screenPoint) const;
    struct Ray {
        vec3 origin;
        vec3 direction;  // unit length
    };
    /// The ray from the camera through a screen point (for picking with the physics ray casts).
    Ray screenPointToRay(vec2 screenPoint) const;
    /// Viewport in pixels: x, y, width, height.
    vec4 pixelRect() const;

    void SetFieldOfView(float deg) { fieldOfView = deg; }
    static void describe(TypeBuilder<Camera>& t);

    void onEnable() override { ++switches_; }
    void onDisable() override { ++switches_; }

private:
    static inline uint64_t switches_ = 0;  // cameras switched on or off: main() looks again
};

}  // namespace kerb
