/*
 * Sorts still meshes into groups by ground square and picture, and merges each group into one
 * vertex and index buffer. A frame runs begin(), then take() for each renderer, then finish(),
 * which drops members that were not offered and rebuilds only the groups that changed. Each
 * renderer's batchMark remembers its group and slot, so an unchanged member is confirmed without a
 * search. The mark is believed only while its owner, generation and slot all agree with the group.
 */
#include "platform/render/StaticBatches.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/render/MeshRenderer.h"

namespace kerb {

namespace {

// A mesh that left a batch comes back only after this many frames in one place, and not at
// all after it has left this many times: a moving thing would otherwise rebuild its batch
// every time it stops.
constexpr int kRejoinFrames = 60;
constexpr int kMaxLeaves = 3;

// Counts from 1, so a fresh BatchMark, whose owner is 0, does not pass for one already written.
uint32_t nextOwner() {
    static uint32_t n = 0;
    return ++n;
}

}  // namespace

// Finds the first radius above the limit and returns where the span before it ends. With radii 1,
// 2, 5 and a limit of 2 that is the end of spans[1]. This relies on casters being first, in rising
// order, with their indices back to back.
uint32_t StaticBatch::casterIndices(float maxRadius) const {
    const auto it = std::upper_bound(casterRadius.begin(), casterRadius.end(), maxRadius);
    if (it == casterRadius.begin()) return 0u;
    const Span& last = spans[static_cast<size_t>(it - casterRadius.begin()) - 1];
    return last.first + last.count;
}

StaticBatches::StaticBatches() : id_(nextOwner()) {}
StaticBatches::~StaticBatches() = default;

// The new id makes take() reset old marks, leave counts included, instead of following their group
// numbers into the emptied list.
void StaticBatches::clear() {
    id_ = nextOwner();  // every renderer's record is stale now
    groups_.clear();
    free_.clear();
    byKey_.clear();
    built_.clear();
}

// The new number makes every member's `seen` out of date until take() renews it, which is how
// finish() tells who was not offered.
void StaticBatches::begin() { ++frame_; }

// The mesh's version is compared as well as its address, since a mesh can be edited in place.
bool StaticBatches::unchanged(const Member& m, const MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh) const {
    return m.mesh == mesh && m.meshVersion == mesh->version && m.transformVersion == r.object().transformVersion() &&
           m.color == r.color && m.unlit == r.unlit && m.texture == r.texture && m.mapping == r.mapping && m.tile == r.tile &&
           m.gloss == r.gloss;
}

bool StaticBatches::take(MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh) {
    MeshRenderer::BatchMark& mark = r.batchMark;
    if (mark.owner != id_) mark = MeshRenderer::BatchMark{id_};
    const uint32_t tv = r.object().transformVersion();
    if (mark.group >= 0) {
        Group* g = mark.group < static_cast<int>(groups_.size()) ? &groups_[static_cast<size_t>(mark.group)] : nullptr;
        // A group's place in the list is reused after it empties; the generation tells the old
        // tenant's marks from the new one's.
        const bool member = g && g->live && g->generation == mark.generation && mark.slot >= 0 &&
                            mark.slot < static_cast<int>(g->members.size()) &&
                            g->members[static_cast<size_t>(mark.slot)].renderer == &r;
        if (member) {
            Member& m = g->members[static_cast<size_t>(mark.slot)];
            if (unchanged(m, r, mesh)) {
                m.seen = frame_;
                return true;
            }
            // Only blanked here: erasing now would shift the slots that other members' marks still
            // hold. finish() removes it.
            m.renderer = nullptr;
            g->dirty = true;
        }
        // Changed, or dropped while it was switched off: out, and counted.
        mark.group = mark.slot = -1;
        ++mark.leaves;
        mark.stillFrames = 0;
        mark.lastTransformVersion = tv;
        return false;
    }
    if (tv == mark.lastTransformVersion) {
        ++mark.stillFrames;
    } else {
        mark.stillFrames = 0;
        mark.lastTransformVersion = tv;
    }
    // A renderer that never left joins at once. After a first or second leave it joins on the 60th
    // offer in a row with the same transform version; after the third it stays out until its mark
    // is reset.
    if (mark.leaves >= kMaxLeaves || (mark.leaves > 0 && mark.stillFrames < kRejoinFrames)) return false;
    if (r.color.a < 1.f || mesh->indices.empty()) return false;  // see-through meshes are drawn after, in order
    return join(r, mesh);
}

bool StaticBatches::join(MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh) {
    const mat4 model = r.object().localToWorld();
    const float det = glm::determinant(glm::mat3(model));
    // rebuild() inverts this matrix for the normals, so one without an inverse must not get in.
    // The negated test also catches NaN.
    if (!(std::abs(det) > 1e-12f) || !std::isfinite(det)) return false;  // flattened or broken: drawn alone, as ever
    const vec3 c = vec3(model * vec4(mesh->bounds.center, 1.f));
    if (!std::isfinite(c.x) || !std::isfinite(c.z)) return false;
    const auto cellOf = [this](float v) {
        // Floor keeps the squares on either side of zero apart: with 96 m cells, 100 gives 1 and
        // -10 gives -1. The clamp keeps the conversion to int in range.
        return static_cast<int>(std::clamp(std::floor(v / cell_), -1e6f, 1e6f));
    };
    std::tuple<int, int, std::string> key{cellOf(c.x), cellOf(c.z), r.texture};
    int gi;
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        gi = it->second;
    } else {
        if (!free_.empty()) {
            gi = free_.back();
            free_.pop_back();
        } else {
            gi = static_cast<int>(groups_.size());
            groups_.emplace_back();
        }
        Group& g = groups_[static_cast<size_t>(gi)];
        g.key = key;
        g.live = true;
        g.members.clear();
        g.batch.reset();
        byKey_.emplace(std::move(key), gi);
    }
    // Looked up only now, because emplace_back above may have moved the groups.
    Group& g = groups_[static_cast<size_t>(gi)];
    Member m;
    m.renderer = &r;
    m.mesh = mesh;
    m.meshVersion = mesh->version;
    m.transformVersion = r.object().transformVersion();
    m.color = r.color;
    m.unlit = r.unlit;
    m.texture = r.texture;
    m.mapping = r.mapping;
    m.tile = r.tile;
    m.gloss = r.gloss;
    m.model = model;
    m.seen = frame_;
    g.members.push_back(std::move(m));
    g.dirty = true;
    MeshRenderer::BatchMark& mark = r.batchMark;
    mark.group = gi;
    mark.generation = g.generation;
    mark.slot = static_cast<int>(g.members.size()) - 1;
    return true;
}

void StaticBatches::finish() {
    built_.clear();
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
        Group& g = groups_[gi];
        if (!g.live) continue;
        // Members not offered this frame were switched off or destroyed: their renderer may be
        // gone, so it is not touched.
        const size_t before = g.members.size();
        std::erase_if(g.members, [&](const Member& m) { return !m.renderer || m.seen != frame_; });
        if (g.members.size() != before) g.dirty = true;
        if (g.members.empty()) {
            g.live = false;
            g.batch.reset();
            // Makes marks that still point here fail the check in take() once the place is reused.
            ++g.generation;
            byKey_.erase(g.key);
            free_.push_back(static_cast<int>(gi));
            continue;
        }
        if (g.dirty) {
            // Erasing closed the gaps, so the slots are numbered afresh. Every member left was
            // offered this frame, so its renderer can be touched.
            for (size_t i = 0; i < g.members.size(); ++i) g.members[i].renderer->batchMark.slot = static_cast<int>(i);
            rebuild(g);
        }
        // A group that did not change hands out the same batch object as last frame.
        built_.push_back(g.batch);
    }
}

void StaticBatches::rebuild(Group& g) {
    g.dirty = false;
    ++builds_;
    auto b = std::make_shared<StaticBatch>();
    b->texture = std::get<2>(g.key);
    b->members = g.members.size();
    struct Entry {
        const Member* m;
        float radius;
        bool casts;
    };
    std::vector<Entry> order;
    order.reserve(g.members.size());
    size_t vertices = 0, indices = 0;
    for (const Member& m : g.members) {
        // Radius of the scaled box's half diagonal: half sizes (1, 2, 2) at scale 2 give 6. The
        // entries point into g.members, which must not change until the build ends.
        order.push_back({&m, glm::length(m.mesh->bounds.extents * axisScale(m.model)), !m.unlit});
        vertices += m.mesh->vertices.size();
        indices += m.mesh->indices.size();
    }
    // Members that cast nothing compare as equal, so the stable sort leaves them in joining order
    // at the end.
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        if (a.casts != b.casts) return a.casts;
        return a.casts && a.radius < b.radius;
    });
    b->vertices.reserve(vertices);
    b->indices.reserve(indices);
    // Starts inside out, so the first member's box replaces both corners.
    vec3 lo(INFINITY), hi(-INFINITY);
    for (const Entry& e : order) {
        const Member& m = *e.m;
        const Mesh& mesh = *m.mesh;
        const glm::mat3 basis(m.model);
        // The inverse transpose keeps normals at right angles to their surface when the scale is
        // uneven.
        const glm::mat3 nm = glm::transpose(glm::inverse(basis));
        const vec3 scale = axisScale(m.model);
        const bool mirrored = glm::determinant(basis) < 0.f;
        const vec2 tile = glm::max(glm::abs(m.tile), vec2(1e-3f));
        int mapping = 0;
        if (!m.texture.empty()) mapping = m.mapping == "box" ? 1 : m.mapping == "facade" ? 2 : 0;
        // One number carries mapping and unlit: an unlit "box" member gives 1 + 4 = 5. Without a
        // picture the mapping is 0.
        const vec4 surface(tile, std::clamp(m.gloss, 0.f, 1.f), static_cast<float>(mapping + (m.unlit ? 4 : 0)));
        const auto base = static_cast<uint32_t>(b->vertices.size());
        const auto first = static_cast<uint32_t>(b->indices.size());
        const size_t n = mesh.vertices.size();
        for (size_t i = 0; i < n; ++i) {
            const vec3 p = mesh.vertices[i];
            const vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : vec3(0.f, 1.f, 0.f);
            const vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : vec2(0.f);
            b->vertices.push_back({vec3(m.model * vec4(p, 1.f)), nm * nn, p * scale, nn, uv, m.color, surface});
        }
        // Indices past the vertices are dropped, as for a mesh drawn alone; a mirrored member's
        // triangles are turned round so every member faces the way it would alone.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const uint32_t a = mesh.indices[i], bb = mesh.indices[i + 1], c = mesh.indices[i + 2];
            if (a >= n || bb >= n || c >= n) continue;
            if (mirrored) b->indices.insert(b->indices.end(), {base + a, base + c, base + bb});
            else b->indices.insert(b->indices.end(), {base + a, base + bb, base + c});
        }
        if (e.casts) b->casterRadius.push_back(e.radius);
        vec3 c, x;
        worldBox(m.model, mesh.bounds, c, x);
        b->spans.push_back({first, static_cast<uint32_t>(b->indices.size()) - first, c, x});
        lo = glm::min(lo, c - x);
        hi = glm::max(hi, c + x);
    }
    b->center = (lo + hi) * 0.5f;
    b->extents = (hi - lo) * 0.5f;
    // Replaces the pointer, not the contents, so whoever still holds the former batch keeps it
    // whole.
    g.batch = std::move(b);
}

}  // namespace kerb
