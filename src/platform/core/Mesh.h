#pragma once
// CPU-side meshes: vertex arrays and bounds that the game may read and write at run time (dents),
// shared by the renderer and the physics (mesh colliders). Each object owns its own copy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kerb {

struct Bounds {
    vec3 center{0.f};
    vec3 extents{0.f};  // half sizes, metres
    vec3 min() const { return center - extents; }
    vec3 max() const { return center + extents; }
};

struct Mesh {
    std::vector<vec3> vertices;  // object space, metres
    std::vector<vec3> normals;   // one per vertex (may be empty)
    std::vector<vec2> uvs;       // one per vertex (may be empty)
    std::vector<uint32_t> indices;  // triangles
    Bounds bounds;
    /// Bumped by markChanged(); the renderer re-uploads and colliders rebuild on a new version.
    uint32_t version = 0;

    void recalculateBounds();
    void recalculateNormals();
    /// Call after writing vertices: bounds and normals follow, and users see a new version.
    void markChanged();
};

/// Holds an object's mesh: built from a primitive named in the scene file, or set in code.
class MeshFilter : public Component {
public:
    /// "box", "subdividedBox", "cylinder", "ramp", "plane", "road", or empty for a mesh set in code.
    std::string primitive;
    vec3 size{1.f};    // metres: width (x), height (y), length (z)
    int segments = 8;  // subdivisions per side (subdividedBox, plane, road) or around (cylinder)

    void onCreate() override;
    /// The object's own mesh (never null once created; an empty mesh if nothing was built).
    const std::shared_ptr<Mesh>& mesh();
    void setMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
    static void describe(TypeBuilder<MeshFilter>& t);

private:
    std::shared_ptr<Mesh> mesh_;
};

/// Builds a primitive mesh centred on the origin (a ramp and a road start at z = -size.z/2).
/// Unknown names give an empty mesh. Implemented with the renderer's primitives.
std::shared_ptr<Mesh> makePrimitive(const std::string& name, vec3 size, int segments);

}  // namespace kerb
