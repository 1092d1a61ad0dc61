#pragma once
// Still, opaque meshes merged into one buffer per picture and square of ground, so a level's
// roads, rails, buildings, lamps and trees cost a few draw calls instead of one each. Every
// vertex keeps what the shaders need to draw its member as if alone (the object-space position
// and normal the pictures are mapped from, the colour and surface), so the picture is the same.
// Built lazily from the meshes a frame draws: whatever is active, enabled and opaque joins when
// first seen; a member that moves, changes (mesh, colour, surface), is switched off or destroyed
// leaves and its batch is rebuilt without it. A mesh that keeps leaving (a moving or dented
// object) stops joining, so moving things are drawn on their own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Mesh.h"

namespace kerb {

class MeshRenderer;
class Object;

/// World scale along each of a model matrix's axes.
inline vec3 axisScale(const mat4& m) { return {glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))}; }

/// World box (centre `c`, half sizes `e`) of mesh bounds under a model matrix: the centre moved,
/// the half sizes through |rotation x scale|.
inline void worldBox(const mat4& model, const Bounds& b, vec3& c, vec3& e) {
    const glm::mat3 m(model);
    c = vec3(model * vec4(b.center, 1.f));
    e = glm::abs(m[0]) * b.extents.x + glm::abs(m[1]) * b.extents.y + glm::abs(m[2]) * b.extents.z;
}

struct BatchVertex {
    vec3 pos;        // world
    vec3 normal;     // world, through the member's normal matrix (not normalised, as the shader gets it)
    vec3 obj;        // the member's own position times its world scale (what "box" mapping reads)
    vec3 objNormal;  // the member's own normal
    vec2 uv;
    vec4 color;
    vec4 surface;    // tile x, tile y, gloss, mapping + 4 x unlit
};

struct StaticBatch {
    std::string texture;
    std::vector<BatchVertex> vertices;
    std::vector<uint32_t> indices;
    // Members that cast shadows come first, smallest first: casterRadius[i] is the bounding
    // radius of the (i+1)th (whose indices spans[i] holds), so the shadow pass can leave out
    // the ones too large to cast with one prefix of the indices.
    std::vector<float> casterRadius;
    vec3 center{0.f}, extents{0.f};  // world box of every member
    size_t members = 0;
    // Each member's indices and world box, in the buffer's order, so a view can draw the ones
    // it holds, nearest first, in the batch's one call.
    struct Span {
        uint32_t first = 0, count = 0;
        vec3 center{0.f}, extents{0.f};
    };
    std::vector<Span> spans;

    /// Indices of the casters whose bounding radius is at most `maxRadius`.
    uint32_t casterIndices(float maxRadius) const;
};

class StaticBatches {
public:
    StaticBatches();
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    /// Side of the square of ground a batch covers, metres (what culling and the shadow pass
    /// keep or leave as one); takes effect for batches built after.
    void setCellSize(float metres) { cell_ = std::max(metres, 1.f); }

    /// Starts a frame's gathering.
    void begin();
    /// Offers a live renderer with its mesh; true when a batch draws it this frame (the caller
    /// then draws nothing for it).
    bool take(MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh);
    /// Ends the frame's gathering: batches that lost or gained members are rebuilt.
    void finish();
    /// Every batch (after finish()).
    const std::vector<std::shared_ptr<const StaticBatch>>& batches() const { return built_; }
    /// Drops every batch.
    void clear();

    /// How many times a batch was built since the start (tests, figures).
    uint64_t builds() const { return builds_; }

private:
    struct Member {
        MeshRenderer* renderer = nullptr;  // null once it left
        std::shared_ptr<const Mesh> mesh;  // held, so its address is not reused while here
        uint32_t meshVersion = 0, transformVersion = 0;
        vec4 color{1.f};
        bool unlit = false;
        std::string texture, mapping;
        vec2 tile{1.f};
        float gloss = 0.f;
        mat4 model{1.f};
        uint64_t seen = 0;
    };
    struct Group {
        uint32_t generation = 0;
        std::tuple<int, int, std::string> key;
        std::vector<Member> members;
        bool dirty = false, live = false;
        std::shared_ptr<const StaticBatch> batch;
    };

    bool unchanged(const Member& m, const MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh) const;
    bool join(MeshRenderer& r, const std::shared_ptr<const Mesh>& mesh);
    void rebuild(Group& g);

    uint32_t id_;
    float cell_ = 96.f;
    uint64_t frame_ = 0, builds_ = 0;
    std::vector<Group> groups_;
    std::vector<int> free_;
    std::map<std::tuple<int, int, std::string>, int> byKey_;
    std::vector<std::shared_ptr<const StaticBatch>> built_;
};

}  // namespace kerb
