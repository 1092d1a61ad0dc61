/*
 * Derives bounds and normals from a mesh's vertices and indices, caches meshes by key, and gives a
 * filter either a shared mesh or its own copy. A filter with a named primitive asks
 * sharedPrimitive(), which turns the shape into a key for sharedMesh(); makePrimitive() runs only
 * when no live mesh has that key. The cache holds weak pointers, so it never keeps a mesh alive
 * itself.
 */
#include "platform/core/Mesh.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/core/TypeRegistry.h"

namespace kerb {

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    vec3 lo = vertices.front(), hi = vertices.front();
    for (const vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), vec3(0.f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large triangles weigh more in a shared vertex's normal.
        const vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (vec3& n : normals) {
        const float l = glm::length(n);
        // A vertex that no triangle uses, or whose face normals cancel out, has no direction to
        // divide by and gets kUp.
        n = l > 1e-12f ? n / l : kUp;
    }
}

void Mesh::markChanged() {
    recalculateBounds();
    recalculateNormals();
    ++version;
}

std::shared_ptr<const Mesh> sharedMesh(const std::string& key, const std::function<std::shared_ptr<Mesh>()>& make) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::weak_ptr<const Mesh>> made;
    static size_t pruneAt = 64;
    std::lock_guard<std::mutex> hold(lock);
    std::weak_ptr<const Mesh>& slot = made[key];
    if (auto m = slot.lock()) return m;
    // make() runs with the lock held, so it must not call sharedMesh() itself.
    std::shared_ptr<const Mesh> m = make();
    slot = m;
    if (made.size() >= pruneAt) {  // forget meshes nobody holds any more
        std::erase_if(made, [](const auto& e) { return e.second.expired(); });
        // Doubling the survivors spaces out the sweeps: 50 left gives 100, while 10 left stays at
        // 64.
        pruneAt = std::max<size_t>(64, made.size() * 2);
    }
    return m;
}

std::shared_ptr<const Mesh> sharedPrimitive(const std::string& name, vec3 size, int segments) {
    // Shortest round-trip floats: two sizes share a key only when they are the same number.
    const std::string key = fmt::format("{}|{}|{}|{}|{}", name, size.x, size.y, size.z, segments);
    return sharedMesh(key, [&] { return makePrimitive(name, size, segments); });
}

void MeshFilter::onCreate() {
    if (!mesh_ && !primitive.empty()) setSharedMesh(sharedPrimitive(primitive, size, segments));
}

const std::shared_ptr<const Mesh>& MeshFilter::mesh() {
    if (!mesh_) {
        if (primitive.empty()) setMesh(std::make_shared<Mesh>());
        else setSharedMesh(sharedPrimitive(primitive, size, segments));
    }
    return mesh_;
}

Mesh& MeshFilter::editableMesh() {
    // mesh() builds the primitive first if needed; the copy leaves the mesh of other holders
    // untouched.
    if (!own_) setMesh(std::make_shared<Mesh>(*mesh()));
    // Only ever made non-const here or by the caller of setMesh: writing it is this filter's.
    return const_cast<Mesh&>(*mesh_);
}

void MeshFilter::describe(TypeBuilder<MeshFilter>& t) {
    t.field("primitive", &MeshFilter::primitive).field("size", &MeshFilter::size).field("segments", &MeshFilter::segments);
}

}  // namespace kerb
