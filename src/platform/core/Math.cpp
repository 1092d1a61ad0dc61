/*
 * Converts between Euler degrees and quaternions, and does angle arithmetic in degrees. Both
 * conversions assume the product qy * qx * qz, so a change of order in one must be matched in the
 * other.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace kerb {

quat quatFromEulerDeg(vec3 e) {
    const vec3 r = glm::radians(e);
    const quat qx = glm::angleAxis(r.x, kRight);
    const quat qy = glm::angleAxis(r.y, kUp);
    const quat qz = glm::angleAxis(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

vec3 eulerDegFromQuat(quat q) {
    q = glm::normalize(q);
    // Matrix of qy*qx*qz; solve for x first from the element that only depends on it.
    const glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; element (row 1, col 2) = -sin(x)
    float sx = -m[2][1];
    // Rounding can push the element just past 1, where asin gives NaN.
    sx = std::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold all yaw into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x near ±90 degrees, y and z turn about the same axis, so only their combination is
        // known.
        z = 0.f;
    }
    vec3 d = glm::degrees(vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        d[i] = std::fmod(d[i], 360.f);
        if (d[i] < 0.f) d[i] += 360.f;
        // A tiny negative angle plus 360 rounds to exactly 360 in float, which must become 0.
        if (d[i] >= 360.f) d[i] -= 360.f;
    }
    return d;
}

float wrapAngle180(float deg) {
    float a = std::fmod(deg, 360.f);
    if (a <= -180.f) a += 360.f;
    if (a > 180.f) a -= 360.f;
    return a;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float deltaAngle(float current, float target) { return wrapAngle180(target - current); }

// From 350 to 10 the difference is 20, so t = 0.5 gives 360: the result is not wrapped.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * t; }

}  // namespace kerb
