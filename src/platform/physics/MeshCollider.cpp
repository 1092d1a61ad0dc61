/*
 * Builds a collision shape from a mesh: a convex hull for moving bodies, triggers and convex
 * colliders, or else the exact triangles. It remembers which mesh and version it last built from.
 * The physics world polls meshChanged() before stepping and rebuilds the body when either differs.
 */
#include "platform/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace kerb {

namespace {
// A triangle-mesh shape that owns its triangles.
class OwnedTriangleMeshShape : public btBvhTriangleMeshShape {
public:
    // Bullet's shape keeps only a pointer to the triangles, so they must live as long as it does.
    // The base is constructed first, while tris still holds them.
    explicit OwnedTriangleMeshShape(std::unique_ptr<btTriangleMesh> tris)
        : btBvhTriangleMeshShape(tris.get(), true), tris_(std::move(tris)) {}

private:
    std::unique_ptr<btTriangleMesh> tris_;
};

// Hulls with more points than this are reduced: support mapping is linear in the point count.
constexpr size_t kMaxHullPoints = 64;
}  // namespace

void MeshCollider::setMesh(std::shared_ptr<const Mesh> mesh) {
    override_ = std::move(mesh);
    markChanged();
}

std::shared_ptr<const Mesh> MeshCollider::mesh() const {
    if (override_) return override_;
    if (auto* mf = object().getComponent<MeshFilter>()) return mf->mesh();
    return nullptr;
}

bool MeshCollider::meshChanged() const {
    const auto m = mesh();
    // The pointer catches a swapped mesh, the version one edited in place.
    return m.get() != builtMesh_ || (m && m->version != builtVersion_);
}

void MeshCollider::onEnable() {
    // A fresh enable always builds from the mesh as it is now.
    builtMesh_ = nullptr;
    Collider::onEnable();
}

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(vec3 scale, bool convexOnly) {
    const auto m = mesh();
    // Recorded before the checks below, so a mesh that yields no shape does not count as changed
    // on every poll.
    builtMesh_ = m.get();
    builtVersion_ = m ? m->version : 0;
    const size_t triCount = m ? m->indices.size() / 3 : 0;
    // A hull needs only vertices, so missing triangles matter just for the exact surface.
    if (!m || m->vertices.empty() || (!convex && !convexOnly && triCount == 0)) {
        if (!reportedEmpty_) Log::line("MeshCollider on " + object().path() + " has no mesh to collide with");
        reportedEmpty_ = true;
        return nullptr;
    }
    if (convex || convexOnly) {
        auto all = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update, which then runs once after the last point
        // instead of for each one.
        for (const vec3& v : m->vertices) all->addPoint(toBt(v * scale), false);
        all->recalcLocalAabb();
        if (m->vertices.size() <= kMaxHullPoints) return all;
        btShapeHull reducer(all.get());
        reducer.buildHull(all->getMargin());
        auto hull = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < reducer.numVertices(); ++i) hull->addPoint(reducer.getVertexPointer()[i], false);
        hull->recalcLocalAabb();
        return hull;
    }
    auto tris = std::make_unique<btTriangleMesh>();
    const auto& v = m->vertices;
    // An incomplete last triple is ignored: 8 indices give two triangles.
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        const uint32_t a = m->indices[i], b = m->indices[i + 1], c = m->indices[i + 2];
        // A triangle that names a missing vertex is dropped and the rest are kept.
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        tris->addTriangle(toBt(v[a] * scale), toBt(v[b] * scale), toBt(v[c] * scale), false);
    }
    // With every triangle dropped there is no surface, and a static collider then gets no Bullet
    // body.
    if (tris->getNumTriangles() == 0) return nullptr;
    return std::make_unique<OwnedTriangleMeshShape>(std::move(tris));
}

Bounds MeshCollider::localBounds() const {
    const auto m = mesh();
    return m ? m->bounds : Bounds{};
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    // The fields are listed here instead of through describeCollider(), which would also expose
    // center.
    t.field("isTrigger", &MeshCollider::isTrigger).field("convex", &MeshCollider::convex).field("material", &MeshCollider::material);
}

}  // namespace kerb
