#pragma once
// CPU-side meshes: vertex arrays and bounds that the game may read and write at run time (dents),
// shared by the renderer and the physics (mesh colliders). Objects made alike (a level's boxes of
// one size, the traffic's wheels) share one mesh that nobody writes; an object gets its own copy
// the first time it writes (MeshFilter::editableMesh).
#include <cstdint>
#include <functional>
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
/// Primitives are shared between filters of the same shape until one of them writes.
class MeshFilter : public Component {
public:
    /// "box", "subdividedBox", "cylinder", "ramp", "rampCorner", "plane", "road", or empty for a mesh
    /// set in code.
    std::string primitive;
    vec3 size{1.f};    // metres: width (x), height (y), length (z)
    int segments = 8;  // subdivisions per side (subdividedBox, plane, road) or around (cylinder)

    void onCreate() override;
    /// The object's mesh, to read (never null once created; an empty mesh if nothing was built).
    /// It may be shared with other filters: write through editableMesh().
    const std::shared_ptr<const Mesh>& mesh();
    /// The mesh to write (dents): the object's own, copied from a shared one the first time.
    Mesh& editableMesh();
    /// True when the mesh is this filter's to write (set by setMesh or copied by editableMesh).
    bool ownsMesh() const { return own_; }
    /// A mesh built in code for this filter, which the caller may go on writing.
    void setMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        own_ = mesh_ != nullptr;
    }
    /// A mesh other filters may hold too: copied before this one writes.
    void setSharedMesh(std::shared_ptr<const Mesh> m) {
        mesh_ = std::move(m);
        own_ = false;
    }
    static void describe(TypeBuilder<MeshFilter>& t);

private:
    std::shared_ptr<const Mesh> mesh_;
    bool own_ = false;
};

/// Builds a primitive mesh centred on the origin (a ramp and a road start at z = -size.z/2).
/// Unknown names give an empty mesh. Implemented with the renderer's primitives.
std::shared_ptr<Mesh> makePrimitive(const std::string& name, vec3 size, int segments);
/// The same primitive, shared by every caller that asks for it while any of them holds it.
std::shared_ptr<const Mesh> sharedPrimitive(const std::string& name, vec3 size, int segments);

/// The mesh made under `key` while anyone still holds it, otherwise `make()`'s, kept under that
/// key (keys name everything the mesh is made from). Nobody writes a shared mesh.
std::shared_ptr<const Mesh> sharedMesh(const std::string& key, const std::function<std::shared_ptr<Mesh>()>& make);

}  // namespace kerb
