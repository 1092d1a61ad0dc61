#pragma once
// A collider shaped like the object's mesh (its MeshFilter, or a mesh set in code). It is rebuilt
// before the next step whenever the mesh's version moves on, so dents reach the physics. On a
// rigid body, as a trigger, or with `convex` set, the shape is the mesh's convex hull; otherwise
// it is the exact triangle surface (static ground, ramps and walls).
#include <memory>

#include "platform/core/Mesh.h"
#include "platform/physics/Collider.h"

namespace kerb {

class MeshCollider : public Collider {
public:
    bool convex = false;

    /// Uses `mesh` instead of the object's MeshFilter.
    void setMesh(std::shared_ptr<const Mesh> mesh);
    /// The mesh the shape is built from (nullptr when the object has none).
    std::shared_ptr<const Mesh> mesh() const;
    /// True when the mesh changed since the shape was built.
    bool meshChanged() const;

    std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) override;
    Bounds localBounds() const override;
    void onEnable() override;
    static void describe(TypeBuilder<MeshCollider>& t);

private:
    std::shared_ptr<const Mesh> override_;
    const Mesh* builtMesh_ = nullptr;
    uint32_t builtVersion_ = 0;
    bool reportedEmpty_ = false;
};

}  // namespace kerb
