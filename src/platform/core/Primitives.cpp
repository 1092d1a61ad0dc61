// Primitive meshes for scene files and code: flat-shaded solids built face by face, so every face
// keeps its own normals and texture coordinates. Faces are wound so that cross(b - a, c - a)
// points out of the solid (Mesh::recalculateNormals relies on it).
#include <algorithm>
#include <cmath>

#include "platform/core/Mesh.h"

namespace kerb {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
    Mesh& m;
    uint32_t vertex(vec3 p, vec3 n, vec2 uv) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    }
    // A triangle a, b, c, flipped if needed so that its winding faces `outward`.
    void tri(uint32_t a, uint32_t b, uint32_t c, vec3 outward) {
        const vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        if (glm::dot(n, outward) < 0.f) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // A grid of (nu + 1) x (nv + 1) vertices over the parallelogram origin + u * s + v * t.
    void grid(vec3 origin, vec3 u, vec3 v, int nu, int nv, vec3 outward) {
        const vec3 n = glm::normalize(outward);
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                const float s = float(i) / float(nu), t = float(j) / float(nv);
                vertex(origin + u * s + v * t, n, {s, t});
            }
        const uint32_t row = static_cast<uint32_t>(nu + 1);
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                const uint32_t a = base + j * row + i, b = a + 1, c = a + row, d = c + 1;
                tri(a, b, d, n);
                tri(a, d, c, n);
            }
    }
    // A flat polygon (convex, points in order) as a fan.
    void polygon(const std::vector<vec3>& pts, vec3 outward) {
        const vec3 n = glm::normalize(outward);
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (const vec3& p : pts) vertex(p, n, {p.x, p.z});
        for (size_t i = 1; i + 1 < pts.size(); ++i) tri(base, base + uint32_t(i), base + uint32_t(i + 1), n);
    }
};

void box(Mesh& m, vec3 size, int seg) {
    Builder b{m};
    const vec3 h = size * 0.5f;
    const vec3 X(size.x, 0, 0), Y(0, size.y, 0), Z(0, 0, size.z);
    b.grid({-h.x, -h.y, -h.z}, X, Y, seg, seg, {0, 0, -1});  // back (-z)
    b.grid({-h.x, -h.y, h.z}, X, Y, seg, seg, {0, 0, 1});    // front (+z)
    b.grid({-h.x, -h.y, -h.z}, Z, Y, seg, seg, {-1, 0, 0});  // left
    b.grid({h.x, -h.y, -h.z}, Z, Y, seg, seg, {1, 0, 0});    // right
    b.grid({-h.x, -h.y, -h.z}, X, Z, seg, seg, {0, -1, 0});  // bottom
    b.grid({-h.x, h.y, -h.z}, X, Z, seg, seg, {0, 1, 0});    // top
}

void cylinder(Mesh& m, vec3 size, int seg) {
    Builder b{m};
    const float rx = size.x * 0.5f, rz = size.z * 0.5f, hy = size.y * 0.5f;
    std::vector<vec3> top, bottom;
    for (int i = 0; i <= seg; ++i) {
        const float a = 2.f * kPi * float(i) / float(seg);
        const vec3 dir(std::sin(a), 0.f, std::cos(a));
        const vec3 n = glm::normalize(vec3(dir.x / std::max(rx, 1e-6f), 0.f, dir.z / std::max(rz, 1e-6f)));
        const vec3 p(dir.x * rx, 0.f, dir.z * rz);
        const uint32_t lo = b.vertex(p + vec3(0, -hy, 0), n, {float(i) / float(seg), 0.f});
        b.vertex(p + vec3(0, hy, 0), n, {float(i) / float(seg), 1.f});
        if (i > 0) {
            const uint32_t pl = lo - 2, pu = lo - 1, u = lo + 1;
            b.tri(pl, lo, u, n);
            b.tri(pl, u, pu, n);
        }
        if (i < seg) {
            top.push_back(p + vec3(0, hy, 0));
            bottom.push_back(p + vec3(0, -hy, 0));
        }
    }
    b.polygon(top, {0, 1, 0});
    b.polygon(bottom, {0, -1, 0});
}

// A wedge: flat bottom, vertical back wall at +z, slope rising from -z to +z.
void ramp(Mesh& m, vec3 size, int seg) {
    Builder b{m};
    const vec3 h = size * 0.5f;
    const vec3 X(size.x, 0, 0);
    b.grid({-h.x, -h.y, -h.z}, X, {0, size.y, size.z}, seg, seg, glm::cross(vec3(0, size.y, size.z), X));
    b.grid({-h.x, -h.y, -h.z}, X, {0, 0, size.z}, seg, seg, {0, -1, 0});
    b.grid({-h.x, -h.y, h.z}, X, {0, size.y, 0}, seg, seg, {0, 0, 1});
    b.polygon({{-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}}, {-1, 0, 0});
    b.polygon({{h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}}, {1, 0, 0});
}

// The corner of a stepped mound, filling between two ramps that meet at right angles: a pyramid
// on the footprint whose apex stands over the -x, +z corner, so its two slopes fall away to the
// +x and the -z edges and a car can drive up it from anywhere on them.
void rampCorner(Mesh& m, vec3 size) {
    Builder b{m};
    const vec3 h = size * 0.5f;
    const vec3 apex(-h.x, h.y, h.z), nearL(-h.x, -h.y, -h.z), farL(h.x, -h.y, -h.z), farR(h.x, -h.y, h.z),
        nearR(-h.x, -h.y, h.z);
    const auto face = [&](vec3 a, vec3 c, vec3 d, vec3 outward) {
        vec3 n = glm::cross(c - a, d - a);
        if (glm::dot(n, outward) < 0.f) n = -n;
        b.polygon({a, c, d}, glm::length(n) > 0.f ? n : outward);
    };
    face(apex, nearL, farL, {0, 1, -1});  // the slope down to -z
    face(apex, farL, farR, {1, 1, 0});    // the slope down to +x
    face(apex, nearR, nearL, {-1, 0, 0});
    face(apex, farR, nearR, {0, 0, 1});
    b.polygon({nearL, farL, farR, nearR}, {0, -1, 0});
}

void plane(Mesh& m, vec3 size, int seg) {
    Builder b{m};
    b.grid({-size.x * 0.5f, 0.f, -size.z * 0.5f}, {size.x, 0, 0}, {0, 0, size.z}, seg, seg, {0, 1, 0});
}

// A straight stretch of road: a slab whose top is cut into `seg` pieces along its length (so it
// can follow a collider or bend later), with kerb-high sides when it has a thickness.
void road(Mesh& m, vec3 size, int seg) {
    Builder b{m};
    const vec3 h = size * 0.5f;
    const vec3 X(size.x, 0, 0), Z(0, 0, size.z);
    b.grid({-h.x, h.y, -h.z}, X, Z, 2, seg, {0, 1, 0});
    if (size.y <= 0.f) return;
    b.grid({-h.x, -h.y, -h.z}, Z, {0, size.y, 0}, seg, 1, {-1, 0, 0});
    b.grid({h.x, -h.y, -h.z}, Z, {0, size.y, 0}, seg, 1, {1, 0, 0});
    b.grid({-h.x, -h.y, -h.z}, X, {0, size.y, 0}, 2, 1, {0, 0, -1});
    b.grid({-h.x, -h.y, h.z}, X, {0, size.y, 0}, 2, 1, {0, 0, 1});
    b.grid({-h.x, -h.y, -h.z}, X, Z, 2, seg, {0, -1, 0});
}

}  // namespace

std::shared_ptr<Mesh> makePrimitive(const std::string& name, vec3 size, int segments) {
    auto m = std::make_shared<Mesh>();
    // Out-of-range sizes from a scene file are bounded rather than trusted.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(size[i]) || size[i] < 0.f) size[i] = 0.f;
    const int seg = std::clamp(segments, 1, 128);
    if (name == "box") box(*m, size, 1);
    else if (name == "subdividedBox") box(*m, size, seg);
    else if (name == "cylinder") cylinder(*m, size, std::max(seg, 3));
    else if (name == "ramp") ramp(*m, size, seg);
    else if (name == "rampCorner") rampCorner(*m, size);
    else if (name == "plane") plane(*m, size, seg);
    else if (name == "road") road(*m, size, seg);
    else return m;
    const std::vector<vec3> normals = m->normals;
    m->markChanged();
    m->normals = normals;  // keep the faces flat: averaged normals would round the edges
    return m;
}

}  // namespace kerb
