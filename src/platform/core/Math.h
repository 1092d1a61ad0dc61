#pragma once
// Maths types for the whole engine. Angles at the interfaces are degrees; glm works in radians.
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <limits>

namespace kerb {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using mat4 = glm::mat4;

/// a + b held at the limits of int instead of overflowing: stored counters and ids come from a
/// file and may already sit at a limit.
inline int addSaturated(int a, int b) {
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

/// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last), so that
/// (0, yaw, 0) turns about the up axis and (pitch, 0, 0) tilts the nose.
quat quatFromEulerDeg(vec3 eulerDeg);
/// Euler angles in degrees (each in [0, 360)) of a rotation, the inverse of quatFromEulerDeg.
vec3 eulerDegFromQuat(quat q);
/// Wraps an angle in degrees into (-180, 180].
float wrapAngle180(float deg);
/// Moves `current` toward `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
/// Interpolates between angles in degrees the shortest way round.
float lerpAngle(float a, float b, float t);
/// The signed shortest difference target - current in degrees, in (-180, 180].
float deltaAngle(float current, float target);

inline constexpr vec3 kForward{0.f, 0.f, 1.f};
inline constexpr vec3 kUp{0.f, 1.f, 0.f};
inline constexpr vec3 kRight{1.f, 0.f, 0.f};

}  // namespace kerb
