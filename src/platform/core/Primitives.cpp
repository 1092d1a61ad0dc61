// Primitive meshes. Placeholder: a plain box for every name until the renderer's set lands.
#include "platform/core/Mesh.h"

namespace kerb {

std::shared_ptr<Mesh> makePrimitive(const std::string& name, vec3 size, int segments) {
    auto m = std::make_shared<Mesh>();
    if (name.empty()) return m;
    const vec3 h = size * 0.5f;
    const vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                       {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    m->vertices.assign(c, c + 8);
    m->indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    (void)segments;
    m->markChanged();
    return m;
}

}  // namespace kerb
