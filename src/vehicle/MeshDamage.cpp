#include "vehicle/MeshDamage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"

namespace kerb {

void MeshDamage::describe(TypeBuilder<MeshDamage>& t) {
    t.field("maxMoveDelta", &MeshDamage::maxMoveDelta)
        .field("maxCollisionStrength", &MeshDamage::maxCollisionStrength)
        .field("YforceDamp", &MeshDamage::YforceDamp)
        .field("demolutionRange", &MeshDamage::demolutionRange)
        .field("impactDirManipulator", &MeshDamage::impactDirManipulator)
        .field("optionalMeshList", &MeshDamage::optionalMeshList)
        .field("meshfilters", &MeshDamage::meshfilters)
        .field("sqrDemRange", &MeshDamage::sqrDemRange)
        .method("OnMeshForce", static_cast<void (MeshDamage::*)(vec4)>(&MeshDamage::OnMeshForce));
}

namespace {
float clamp01(float x) { return x > 0.f ? (x < 1.f ? x : 1.f) : 0.f; }  // NaN gives 0
}  // namespace

vec3 MeshDamage::safeNormalize(vec3 x) {
    const float l = glm::length(x);
    return l > 0.00001f ? x / l : vec3(0.f);
}

vec3 MeshDamage::slerpVector(vec3 a, vec3 b, float t) {
    t = clamp01(t);
    if (t == 0.f) return a;
    if (t == 1.f) return b;
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return glm::mix(a, b, t);
    const vec3 ua = a / la, ub = b / lb;
    const float c = std::clamp(glm::dot(ua, ub), -1.f, 1.f);
    const float angle = std::acos(c);
    vec3 perp;
    if (angle < 1e-5f) {
        perp = vec3(0.f);
    } else if (angle > 3.14159f) {
        // Opposite directions: any great circle will do; prefer one through the vertical.
        perp = glm::cross(ua, std::fabs(ua.y) < 0.99f ? kUp : kRight);
        perp = glm::normalize(glm::cross(perp, ua));
    } else {
        perp = glm::normalize(ub - ua * c);
    }
    const vec3 dir = ua * std::cos(angle * t) + perp * std::sin(angle * t);
    return dir * (la + (lb - la) * t);
}

float MeshDamage::impactForce(vec3 relativeVelocityWS, vec3 contactPointWS, vec3 contactNormalWS, vec3 centreWS,
                              float yDamp, float maxStrength) {
    vec3 v = relativeVelocityWS;
    v.y *= yDamp;
    const vec3 toCentre = safeNormalize(centreWS - contactPointWS);
    return clamp01(glm::length(v) * glm::dot(contactNormalWS, toCentre) / maxStrength);
}

void MeshDamage::Adjacency::build(const Mesh& m) {
    mesh = &m;
    vertexCount = m.vertices.size();
    indexCount = m.indices.size();
    first.assign(vertexCount + 1, 0);
    const size_t tris = indexCount / 3;
    auto valid = [&](size_t t) {
        return m.indices[3 * t] < vertexCount && m.indices[3 * t + 1] < vertexCount && m.indices[3 * t + 2] < vertexCount;
    };
    for (size_t t = 0; t < tris; ++t)
        if (valid(t))
            for (int k = 0; k < 3; ++k) ++first[m.indices[3 * t + k] + 1];
    for (size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
    triangles.assign(first[vertexCount], 0);
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t t = 0; t < tris; ++t)
        if (valid(t))
            for (int k = 0; k < 3; ++k) triangles[fill[m.indices[3 * t + k]]++] = static_cast<uint32_t>(t);
}

namespace {

// The same normals Mesh::recalculateNormals gives, renewed only for the vertices that share a
// triangle with a moved one.
void renewNormalsAround(Mesh& m, const MeshDamage::Adjacency& adj, const std::vector<uint32_t>& moved) {
    std::vector<uint32_t> touched;
    for (uint32_t v : moved)
        for (uint32_t k = adj.first[v]; k < adj.first[v + 1]; ++k) {
            const uint32_t t = adj.triangles[k];
            touched.insert(touched.end(), {m.indices[3 * t], m.indices[3 * t + 1], m.indices[3 * t + 2]});
        }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (uint32_t v : touched) {
        vec3 n(0.f);
        for (uint32_t k = adj.first[v]; k < adj.first[v + 1]; ++k) {
            const uint32_t t = adj.triangles[k];
            const vec3& a = m.vertices[m.indices[3 * t]];
            n += glm::cross(m.vertices[m.indices[3 * t + 1]] - a, m.vertices[m.indices[3 * t + 2]] - a);
        }
        const float l = glm::length(n);
        m.normals[v] = l > 1e-12f ? n / l : kUp;
    }
}

}  // namespace

// Passes 1 and 2 of a dent, reading the mesh only: the vertices it moves and by how much.
void MeshDamage::findPushes(const Mesh& mesh, const Frame& f, vec3 originPosWS, float force, const Shape& shape,
                            std::vector<uint32_t>& moved, std::vector<vec3>& by) {
    moved.clear();
    by.clear();
    force = clamp01(force);
    const std::vector<vec3>& verts = mesh.vertices;
    if (verts.empty()) return;

    // Distances are measured in the mesh filter's frame: rotations keep lengths, so
    // |meshPos + R s - origin| = |s - R^-1 (origin - meshPos)| and the rotation is only paid
    // for the vertices in range.
    const quat meshRot = glm::normalize(f.meshRotationWS);
    const vec3 originMS = glm::inverse(meshRot) * (originPosWS - f.meshPositionWS);
    const glm::mat3 meshToWorld = glm::mat3_cast(meshRot);
    const glm::mat3 worldToOwner = glm::mat3_cast(glm::inverse(glm::normalize(f.ownerRotationWS)));
    const vec3 scale = f.ownerScale;
    const float sqrRange = shape.sqrRange;

    const size_t n = verts.size();
    static_assert(sizeof(vec3) == 3 * sizeof(float), "vertices are read as a packed float array");
    const float* p = &verts[0].x;

    // Pass 1: which vertices lie in range. Nearly every vertex is out of range, so this test is
    // the whole cost of a dent; four vertices are tested at a time.
    std::vector<uint32_t> near;
    auto sqrDist = [&](const float* q) {
        const float x = q[0] * scale.x - originMS.x, y = q[1] * scale.y - originMS.y, z = q[2] * scale.z - originMS.z;
        return x * x + y * y + z * z;
    };
    size_t i = 0;
#if defined(__SSE2__)
    {
        const __m128 sx = _mm_set1_ps(scale.x), sy = _mm_set1_ps(scale.y), sz = _mm_set1_ps(scale.z);
        const __m128 ox = _mm_set1_ps(originMS.x), oy = _mm_set1_ps(originMS.y), oz = _mm_set1_ps(originMS.z);
        const __m128 r2 = _mm_set1_ps(sqrRange);
        for (; i + 4 <= n; i += 4) {
            const float* q = p + 3 * i;
            // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3  ->  x0..x3, y0..y3, z0..z3
            const __m128 a = _mm_loadu_ps(q), b = _mm_loadu_ps(q + 4), c = _mm_loadu_ps(q + 8);
            const __m128 x2y2x3y3 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));
            const __m128 y0z0y1z1 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));
            const __m128 X = _mm_shuffle_ps(a, x2y2x3y3, _MM_SHUFFLE(2, 0, 3, 0));
            const __m128 Y = _mm_shuffle_ps(y0z0y1z1, x2y2x3y3, _MM_SHUFFLE(3, 1, 2, 0));
            const __m128 Z = _mm_shuffle_ps(y0z0y1z1, c, _MM_SHUFFLE(3, 0, 3, 1));
            const __m128 dx = _mm_sub_ps(_mm_mul_ps(X, sx), ox);
            const __m128 dy = _mm_sub_ps(_mm_mul_ps(Y, sy), oy);
            const __m128 dz = _mm_sub_ps(_mm_mul_ps(Z, sz), oz);
            const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            int mask = _mm_movemask_ps(_mm_cmplt_ps(d2, r2));
            for (uint32_t j = static_cast<uint32_t>(i); mask; mask >>= 1, ++j)
                if (mask & 1) near.push_back(j);
        }
    }
#endif
    for (; i < n; ++i)
        if (sqrDist(p + 3 * i) < sqrRange) near.push_back(static_cast<uint32_t>(i));

    // Pass 2: how far each is pushed.
    moved.reserve(near.size());
    by.reserve(near.size());
    for (uint32_t k : near) {
        const vec3 s = verts[k] * scale;
        const vec3 dMS = s - originMS;
        const float d2 = glm::dot(dMS, dMS);
        const float falloff = clamp01(d2 / sqrRange);
        const float amount = shape.maxMoveDelta * (force * (1.f - falloff));
        const vec3 w = f.meshPositionWS + meshToWorld * s;
        const vec3 d = w - originPosWS;
        vec3 flat = f.ownerPositionWS - w;
        flat.y = 0.f;
        const vec3 dir = safeNormalize(slerpVector(d, flat, shape.dirManipulator));
        const vec3 push = worldToOwner * (dir * amount);
        if (push != vec3(0.f)) {
            moved.push_back(k);
            by.push_back(push);
        }
    }
}

size_t MeshDamage::applyPushes(Mesh& mesh, const std::vector<uint32_t>& moved, const std::vector<vec3>& by,
                               Adjacency* adjacency) {
    std::vector<vec3>& verts = mesh.vertices;
    if (verts.empty()) return 0;
    for (size_t k = 0; k < moved.size(); ++k) verts[moved[k]] += by[k];
    const size_t n = verts.size();
    const float* p = &verts[0].x;

    // Pass 3: bounds.
    vec3 lo = verts[0], hi = verts[0];
    size_t i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        // Twelve floats (three registers) per four vertices: float k holds axis k % 3.
        __m128 loA = _mm_loadu_ps(p), loB = _mm_loadu_ps(p + 4), loC = _mm_loadu_ps(p + 8);
        __m128 hiA = loA, hiB = loB, hiC = loC;
        for (; i + 4 <= n; i += 4) {
            const float* q = p + 3 * i;
            const __m128 a = _mm_loadu_ps(q), b = _mm_loadu_ps(q + 4), c = _mm_loadu_ps(q + 8);
            loA = _mm_min_ps(loA, a), loB = _mm_min_ps(loB, b), loC = _mm_min_ps(loC, c);
            hiA = _mm_max_ps(hiA, a), hiB = _mm_max_ps(hiB, b), hiC = _mm_max_ps(hiC, c);
        }
        float l[12], h[12];
        _mm_storeu_ps(l, loA), _mm_storeu_ps(l + 4, loB), _mm_storeu_ps(l + 8, loC);
        _mm_storeu_ps(h, hiA), _mm_storeu_ps(h + 4, hiB), _mm_storeu_ps(h + 8, hiC);
        for (int k = 0; k < 12; ++k) {
            lo[k % 3] = std::min(lo[k % 3], l[k]);
            hi[k % 3] = std::max(hi[k % 3], h[k]);
        }
    }
#endif
    for (; i < n; ++i) {
        lo = glm::min(lo, verts[i]);
        hi = glm::max(hi, verts[i]);
    }
    mesh.bounds.center = (lo + hi) * 0.5f;
    mesh.bounds.extents = (hi - lo) * 0.5f;
    if (moved.empty()) return 0;

    if (!adjacency || mesh.normals.size() != n) {
        mesh.recalculateNormals();
    } else {
        if (!adjacency->matches(mesh)) adjacency->build(mesh);
        renewNormalsAround(mesh, *adjacency, moved);
    }
    ++mesh.version;
    return moved.size();
}

size_t MeshDamage::deform(Mesh& mesh, const Frame& f, vec3 originPosWS, float force, const Shape& shape,
                          Adjacency* adjacency) {
    std::vector<uint32_t> moved;
    std::vector<vec3> by;
    findPushes(mesh, f, originPosWS, force, shape, moved, by);
    return applyPushes(mesh, moved, by, adjacency);
}

void MeshDamage::onBegin() {
    meshfilters.clear();
    if (!optionalMeshList.empty()) {
        meshfilters = optionalMeshList;
        const auto missing = std::count_if(meshfilters.begin(), meshfilters.end(), [](const Ref<MeshFilter>& r) { return !r.get(); });
        if (missing > 0)
            Log::line("MeshDamage on " + object().path() + ": " + std::to_string(missing) +
                      " of its listed meshes are missing and will not dent");
    } else {
        for (MeshFilter* mf : object().getComponentsInChildren<MeshFilter>()) meshfilters.emplace_back(mf);
    }
    // Dents stay on this object: a mesh set in code and handed to others too gets a copy of its
    // own now; a shared one (primitives, vehicle parts) is copied by the first dent.
    for (const Ref<MeshFilter>& r : meshfilters)
        if (MeshFilter* mf = r.get(); mf && mf->ownsMesh() && mf->mesh().use_count() > 1)
            mf->setMesh(std::make_shared<Mesh>(*mf->mesh()));
    sqrDemRange = demolutionRange * demolutionRange;
    adjacency_.assign(meshfilters.size(), Adjacency{});
}

void MeshDamage::OnMeshForce(vec4 originPosAndForce) { OnMeshForce(vec3(originPosAndForce), originPosAndForce.w); }

void MeshDamage::OnMeshForce(vec3 originPosWS, float force) {
    force = clamp01(force);
    if (adjacency_.size() != meshfilters.size()) adjacency_.assign(meshfilters.size(), Adjacency{});
    const Object& owner = object();
    Frame fr;
    fr.ownerScale = owner.localScale();
    fr.ownerPositionWS = owner.position();
    fr.ownerRotationWS = owner.rotation();
    const Shape shape{maxMoveDelta, sqrDemRange, impactDirManipulator};
    for (size_t i = 0; i < meshfilters.size(); ++i) {
        MeshFilter* mf = meshfilters[i].get();
        if (!mf) continue;
        fr.meshPositionWS = mf->object().position();
        fr.meshRotationWS = mf->object().rotation();
        findPushes(*mf->mesh(), fr, originPosWS, force, shape, moved_, by_);
        // A shared mesh is copied only by a dent that moves some of it.
        if (!moved_.empty() || mf->ownsMesh()) applyPushes(mf->editableMesh(), moved_, by_, &adjacency_[i]);
    }
    addColliderIfMissing();
}

void MeshDamage::onContact(const Collision& collision) {
    const Object* other = collision.object();
    if (other && other->compareTag("Concrete")) return;
    if (collision.contacts.empty()) {
        Log::line("MeshDamage on " + object().path() + ": a collision without contact points, nothing dented");
        return;
    }
    // The old collider shape goes and a new one comes from the dented mesh: the collider itself
    // stays, since switching it off would report the vehicle leaving (and re-entering) every
    // zone it stands in; it rebuilds from the mesh's new version before the next step.
    Log::line("Collision Entered");
    const ContactPoint& first = collision.contacts.front();
    const float force = impactForce(collision.relativeVelocity, first.point, first.normal, object().position(),
                                    YforceDamp, maxCollisionStrength);
    OnMeshForce(first.point, force);
}

void MeshDamage::addColliderIfMissing() {
    // One mesh collider, rebuilt on every dent, rather than a new one stacked on every call.
    if (object().getComponent<MeshCollider>()) return;
    object().addComponent<MeshCollider>();
}

}  // namespace kerb
