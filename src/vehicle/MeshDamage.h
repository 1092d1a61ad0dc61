#pragma once
// Dents: a struck body pushes the vertices near the contact point away from it, by an amount
// that falls off with the squared distance, and its mesh collider is rebuilt from the dented
// shape. Dents accumulate in the object's own mesh copies and are never saved.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Mesh.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MeshDamage : public Component {
public:
    float maxMoveDelta = 1.f;           ///< metres a vertex at the impact point moves at full force
    float maxCollisionStrength = 50.f;  ///< aligned relative speed (m/s) that gives full force
    float YforceDamp = 0.1f;            ///< factor on the vertical relative velocity
    float demolutionRange = 0.5f;       ///< metres about the impact point within which vertices move
    float impactDirManipulator = 0.f;   ///< 0..1: push direction turned toward the flat way to the centre
    std::vector<Ref<MeshFilter>> optionalMeshList;  ///< meshes to dent; empty means all of them
    std::vector<Ref<MeshFilter>> meshfilters;       ///< meshes actually dented, fixed at onBegin
    float sqrDemRange = 0.f;                        ///< demolutionRange squared, fixed at onBegin

    void onBegin() override;
    void onContact(const Collision& collision) override;

    /// Dents every mesh in `meshfilters` about `originPosWS` with `force` (clamped to 0..1), then
    /// makes sure the object has a mesh collider built from the dented shape.
    void OnMeshForce(vec3 originPosWS, float force);
    /// The same with the point in x, y, z and the force in w.
    void OnMeshForce(vec4 originPosAndForce);

    /// Impact force (0..1) of a contact: the relative velocity (m/s, world) with its vertical part
    /// damped by `yDamp`, weighted by how well the contact normal points at the centre.
    static float impactForce(vec3 relativeVelocityWS, vec3 contactPointWS, vec3 contactNormalWS, vec3 centreWS,
                             float yDamp, float maxStrength);

    /// Where a mesh sits and which frame its dents are measured in: the mesh filter's own pose,
    /// the denting object's local scale, position and rotation.
    struct Frame {
        vec3 meshPositionWS{0.f};
        quat meshRotationWS{1.f, 0.f, 0.f, 0.f};
        vec3 ownerScale{1.f};
        vec3 ownerPositionWS{0.f};
        quat ownerRotationWS{1.f, 0.f, 0.f, 0.f};
    };
    /// Tuning of one deformation.
    struct Shape {
        float maxMoveDelta = 1.f;
        float sqrRange = 0.25f;
        float dirManipulator = 0.f;
    };
    /// Which triangles use each vertex, so a dent renews only the normals around it.
    struct Adjacency {
        const Mesh* mesh = nullptr;
        size_t vertexCount = 0, indexCount = 0;
        std::vector<uint32_t> first;      // per vertex: offset into triangles (one extra at the end)
        std::vector<uint32_t> triangles;  // triangle numbers, grouped by vertex
        bool matches(const Mesh& m) const {
            return mesh == &m && vertexCount == m.vertices.size() && indexCount == m.indices.size();
        }
        void build(const Mesh& m);
    };
    /// Dents `mesh` in place about `originPosWS` with `force` (0..1). Bounds and version follow,
    /// and so do the normals: only around the moved vertices when `adjacency` matches the mesh
    /// (it is rebuilt when it does not), all of them when it is null. Returns the vertices moved.
    static size_t deform(Mesh& mesh, const Frame& frame, vec3 originPosWS, float force, const Shape& shape,
                         Adjacency* adjacency = nullptr);

    /// x / |x|, or zero when |x| is 0.00001 or less.
    static vec3 safeNormalize(vec3 x);
    /// Turns a toward b along the great arc by t (0..1) and blends the lengths linearly.
    static vec3 slerpVector(vec3 a, vec3 b, float t);

    static void describe(TypeBuilder<MeshDamage>& t);

private:
    static void findPushes(const Mesh& mesh, const Frame& frame, vec3 originPosWS, float force, const Shape& shape,
                           std::vector<uint32_t>& moved, std::vector<vec3>& by);
    static size_t applyPushes(Mesh& mesh, const std::vector<uint32_t>& moved, const std::vector<vec3>& by,
                              Adjacency* adjacency);
    void addColliderIfMissing();
    std::vector<Adjacency> adjacency_;  // parallel to meshfilters
    std::vector<uint32_t> moved_;       // a dent's vertices and pushes, kept between dents
    std::vector<vec3> by_;
};

}  // namespace kerb
