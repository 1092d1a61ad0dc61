#include "platform/core/Mesh.h"

#include <algorithm>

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
        const vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (vec3& n : normals) {
        const float l = glm::length(n);
        n = l > 1e-12f ? n / l : kUp;
    }
}

void Mesh::markChanged() {
    recalculateBounds();
    recalculateNormals();
    ++version;
}

void MeshFilter::onCreate() {
    if (!mesh_ && !primitive.empty()) mesh_ = makePrimitive(primitive, size, segments);
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (!mesh_) mesh_ = primitive.empty() ? std::make_shared<Mesh>() : makePrimitive(primitive, size, segments);
    return mesh_;
}

void MeshFilter::describe(TypeBuilder<MeshFilter>& t) {
    t.field("primitive", &MeshFilter::primitive).field("size", &MeshFilter::size).field("segments", &MeshFilter::segments);
}

}  // namespace kerb
