// Coarser copies of detailed meshes: far fewer triangles, the shape and its creases kept within a
// cell, picture parts never blended, and nothing made where it would save little.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Mesh.h"
#include "platform/render/MeshDetail.h"

namespace kerb::test {
namespace {

double volume(const Mesh& m) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        v += glm::dot(m.vertices[m.indices[i]], glm::cross(m.vertices[m.indices[i + 1]], m.vertices[m.indices[i + 2]])) / 6.0;
    return v;
}

// Distance from p to the nearest vertex of m.
float nearestVertex(const Mesh& m, const vec3& p) {
    float best = INFINITY;
    for (const vec3& v : m.vertices) best = std::min(best, glm::length(v - p));
    return best;
}

TEST(MeshDetailTest, ACoarseBoxKeepsItsShapeAndCreasesWithinACell) {
    const std::shared_ptr<Mesh> box = makePrimitive("subdividedBox", vec3(2.f, 1.f, 4.f), 16);
    box->uvs.clear();  // a picture spread over each face would hold merging back (next test)
    ASSERT_GT(box->indices.size() / 3, 2000u);
    size_t finer = box->indices.size();
    for (const int cells : {16, 8, 4}) {
        SCOPED_TRACE(cells);
        const std::shared_ptr<Mesh> coarse = coarseMesh(*box, cells);
        ASSERT_TRUE(coarse);
        const float cell = 4.f / static_cast<float>(cells);
        EXPECT_LT(coarse->indices.size(), finer * 3 / 4);
        finer = coarse->indices.size();
        // Merged corners move in by up to half a cell, so a box only a cell or two thick thins.
        if (cells == 16) {
            EXPECT_NEAR(volume(*coarse), volume(*box), volume(*box) * 0.15);
        }
        EXPECT_EQ(coarse->bounds.center, box->bounds.center);
        EXPECT_EQ(coarse->bounds.extents, box->bounds.extents);
        for (size_t i = 0; i < coarse->vertices.size(); ++i) {
            EXPECT_LE(nearestVertex(*box, coarse->vertices[i]), cell * std::sqrt(3.f));
            // A box's faces meet at right angles: each merged normal still faces along one axis.
            const vec3 n = glm::abs(coarse->normals[i]);
            EXPECT_NEAR(std::max({n.x, n.y, n.z}), 1.f, 1e-4f) << "vertex " << i;
        }
        for (uint32_t k : coarse->indices) ASSERT_LT(k, coarse->vertices.size());
    }
}

TEST(MeshDetailTest, VerticesReadingDifferentPartsOfThePictureStayApart) {
    // A finely cut strip whose left half reads one part of the picture and right half another.
    Mesh strip;
    constexpr int kCuts = 40;
    for (int i = 0; i <= kCuts; ++i)
        for (int j = 0; j <= 1; ++j) {
            const float x = static_cast<float>(i) / kCuts;
            strip.vertices.push_back({x, static_cast<float>(j), 0.f});
            strip.normals.push_back({0.f, 0.f, -1.f});
            strip.uvs.push_back(x < 0.5f ? vec2(0.1f, 0.1f) : vec2(0.6f, 0.1f));
        }
    for (uint32_t i = 0; i < kCuts; ++i) {
        const uint32_t a = 2 * i;
        strip.indices.insert(strip.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    strip.recalculateBounds();
    const std::shared_ptr<Mesh> coarse = coarseMesh(strip, 4);
    ASSERT_TRUE(coarse);
    EXPECT_LT(coarse->indices.size(), strip.indices.size() / 4);
    for (const vec2& uv : coarse->uvs) {
        EXPECT_NEAR(uv.y, 0.1f, 1e-5f);
        EXPECT_TRUE(std::abs(uv.x - 0.1f) < 1e-5f || std::abs(uv.x - 0.6f) < 1e-5f) << uv.x;
    }
}

TEST(MeshDetailTest, NothingIsMadeWhereItWouldSaveLittle) {
    EXPECT_FALSE(coarseMesh(*makePrimitive("box", vec3(1.f), 1), 8));  // twelve triangles, nothing to merge
    EXPECT_FALSE(coarseMesh(*makePrimitive("subdividedBox", vec3(1.f), 4), 64));  // cells finer than its vertices
    EXPECT_FALSE(coarseMesh(Mesh{}, 8));
    Mesh broken = *makePrimitive("subdividedBox", vec3(1.f), 8);
    broken.uvs.clear();
    broken.indices.push_back(static_cast<uint32_t>(broken.vertices.size()) + 5);  // past the end: skipped, no read
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    const std::shared_ptr<Mesh> coarse = coarseMesh(broken, 2);
    ASSERT_TRUE(coarse);
    for (uint32_t k : coarse->indices) EXPECT_LT(k, coarse->vertices.size());
}

}  // namespace
}  // namespace kerb::test
