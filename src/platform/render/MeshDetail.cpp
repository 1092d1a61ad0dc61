#include "platform/render/MeshDetail.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kerb {

namespace {

// A normal's direction to a step of half a unit per axis: 125 directions, so a crease (faces
// meeting at 45 degrees or more) keeps both sides apart and a smooth curve merges.
uint64_t directionKey(const vec3& n) {
    const auto q = [](float v) { return static_cast<uint64_t>(std::clamp(static_cast<int>(std::lround(v * 2.f)), -2, 2) + 2); };
    return q(n.x) * 25 + q(n.y) * 5 + q(n.z);
}

// The picture's part a uv reads, to an eighth (the vehicle picture's parts are no finer), so
// merged vertices never blend two parts; a picture spread over the mesh merges within an eighth.
uint64_t pictureKey(const vec2& uv) {
    const auto q = [](float v) { return static_cast<uint64_t>(static_cast<int64_t>(std::floor(v * 8.f)) & 0xff); };
    return q(uv.x) << 8 | q(uv.y);
}

}  // namespace

std::shared_ptr<Mesh> coarseMesh(const Mesh& mesh, int cells) {
    const size_t n = mesh.vertices.size();
    if (n == 0 || mesh.indices.size() < 3) return nullptr;
    cells = std::clamp(cells, 1, 1000);
    vec3 lo = mesh.vertices[0], hi = lo;
    for (const vec3& v : mesh.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    const float side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    if (!(side > 0.f) || !std::isfinite(side)) return nullptr;
    const float cell = side / static_cast<float>(cells);
    const bool normals = mesh.normals.size() == n, uvs = mesh.uvs.size() == n;

    std::unordered_map<uint64_t, uint32_t> byKey;
    byKey.reserve(n);
    std::vector<uint32_t> to(n);
    struct Sum {
        vec3 pos{0.f}, normal{0.f};
        vec2 uv{0.f};
        float count = 0.f;
    };
    std::vector<Sum> sums;
    for (size_t i = 0; i < n; ++i) {
        const vec3 c = glm::clamp(glm::floor((mesh.vertices[i] - lo) / cell), vec3(0.f), vec3(static_cast<float>(cells)));
        uint64_t key = static_cast<uint64_t>(c.x) << 20 | static_cast<uint64_t>(c.y) << 10 | static_cast<uint64_t>(c.z);
        key = key << 7 | (normals ? directionKey(mesh.normals[i]) : 0);
        key = key << 16 | (uvs ? pictureKey(mesh.uvs[i]) : 0);
        const auto [it, fresh] = byKey.try_emplace(key, static_cast<uint32_t>(sums.size()));
        if (fresh) sums.emplace_back();
        Sum& s = sums[it->second];
        s.pos += mesh.vertices[i];
        if (normals) s.normal += mesh.normals[i];
        if (uvs) s.uv += mesh.uvs[i];
        s.count += 1.f;
        to[i] = it->second;
    }

    auto out = std::make_shared<Mesh>();
    size_t triangles = 0;
    std::unordered_set<uint64_t> seen;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a0 = mesh.indices[i], b0 = mesh.indices[i + 1], c0 = mesh.indices[i + 2];
        if (a0 >= n || b0 >= n || c0 >= n) continue;
        ++triangles;
        uint32_t a = to[a0], b = to[b0], c = to[c0];
        if (a == b || b == c || a == c) continue;
        // The same triangle turned round is the same one: key it from its smallest corner.
        while (a > b || a > c) std::tie(a, b, c) = std::make_tuple(b, c, a);
        if (!seen.insert(static_cast<uint64_t>(a) << 42 | static_cast<uint64_t>(b) << 21 | c).second) continue;
        out->indices.insert(out->indices.end(), {a, b, c});
    }
    if (out->indices.size() / 3 * 4 > triangles * 3) return nullptr;
    out->vertices.reserve(sums.size());
    for (const Sum& s : sums) {
        out->vertices.push_back(s.pos / s.count);
        if (normals) {
            const float l = glm::length(s.normal);
            out->normals.push_back(l > 1e-12f ? s.normal / l : vec3(0.f, 1.f, 0.f));
        }
        if (uvs) out->uvs.push_back(s.uv / s.count);
    }
    out->bounds = mesh.bounds;
    return out;
}

}  // namespace kerb
