/*
 * Builds a five-faced wedge and sets it on the object's MeshFilter at onCreate, sized by the
 * filter. Each face brings its own vertices and one shared normal, which keeps the edges sharp.
 */
#include "look/ArrowModel.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Mesh.h"
#include "platform/core/Object.h"

namespace kerb {

namespace {
void face(Mesh& m, std::initializer_list<vec3> pts, vec3 outward) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const vec3 n = glm::normalize(outward);
    for (const vec3& p : pts) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back({p.x, p.z});
    }
    for (uint32_t i = 1; i + 1 < pts.size(); ++i) {
        uint32_t b = base + i, c = base + i + 1;
        const vec3 w = glm::cross(m.vertices[b] - m.vertices[base], m.vertices[c] - m.vertices[base]);
        // Points may be listed either way round, as a triangle facing inward is flipped. The top,
        // listed L, R, T, has a cross product of -2wl in y against an outward of +1, so its last
        // two corners swap.
        if (glm::dot(w, n) < 0.f) std::swap(b, c);
        m.indices.insert(m.indices.end(), {base, b, c});
    }
}
}  // namespace

std::shared_ptr<Mesh> makeArrowHead(vec3 size) {
    auto m = std::make_shared<Mesh>();
    // Negative sizes count as 0. Width and thickness are halved about the centre, length is not:
    // size (2, 0.4, 3) gives w 1, h 0.2, l 3.
    const float w = std::max(size.x, 0.f) * 0.5f, h = std::max(size.y, 0.f) * 0.5f, l = std::max(size.z, 0.f);
    const vec3 L(-w, 0.f, 0.f), R(w, 0.f, 0.f), T(0.f, 0.f, l), up(0.f, h, 0.f);
    face(*m, {L + up, R + up, T + up}, {0, 1, 0});
    face(*m, {L - up, T - up, R - up}, {0, -1, 0});
    face(*m, {L - up, R - up, R + up, L + up}, {0, 0, -1});  // the base, toward the shaft
    // The edge from R to T runs (-w, 0, l), and (l, 0, w) is at right angles to it.
    face(*m, {R - up, T - up, T + up, R + up}, {l, 0, w});
    face(*m, {T - up, L - up, L + up, T + up}, {-l, 0, w});
    const std::vector<vec3> normals = m->normals;
    m->markChanged();
    m->normals = normals;  // flat faces: averaged normals would round the edges away
    return m;
}

void ArrowModel::onCreate() {
    MeshFilter* filter = object().getComponent<MeshFilter>();
    if (!filter) {
        Log::line("ArrowModel on " + object().name() + ": no MeshFilter to build into");
        return;
    }
    filter->setMesh(makeArrowHead(filter->size));
}

}  // namespace kerb
