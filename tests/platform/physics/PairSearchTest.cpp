// The grid's pair search against Bullet's own broadphase, fed the same moves: after every move and
// every collide step both must hold the same pairs in the same order, and count the search alike
// (the count sets how much Bullet's clean-up looks at).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/RayIndex.h"

namespace kerb::test {
namespace {

struct Box {
    btVector3 centre, half;
    btBroadphaseProxy* grid = nullptr;
    btBroadphaseProxy* plain = nullptr;
    int kind = 0;  // 0 still, 1 drives, 2 jumps now and then
    btVector3 velocity{0, 0, 0};
};

class PairSearch {
public:
    std::mt19937 rng;
    IndexedBroadphase grid;
    btDbvtBroadphase plain;
    std::vector<std::unique_ptr<btCollisionObject>> owners;
    std::vector<Box> boxes;

    explicit PairSearch(unsigned seed) : rng(seed) {}
    // Bullet frees a proxy only through destroyProxy, not with its broadphase.
    ~PairSearch() {
        while (!boxes.empty()) remove(boxes.size() - 1);
    }
    PairSearch(const PairSearch&) = delete;
    PairSearch& operator=(const PairSearch&) = delete;
    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    void add(btVector3 centre, btVector3 half, int kind) {
        // Groups as the game's: dynamic, kinematic, static and trigger bodies, some not pairing.
        static const int groups[] = {1, 2, 4, 8};
        static const int masks[] = {1 | 2 | 4 | 8, 1 | 8, 1 | 8, 1 | 2 | 8};
        const int g = pick(4);
        owners.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject* owner = owners.back().get();
        Box b{centre, half};
        b.kind = kind;
        // Some creep inside the leaf box's margin (no search), most leave it every step.
        const float speed = pick(4) == 0 ? 0.01f : 0.6f;
        b.velocity = btVector3(uni(-speed, speed), 0, uni(-speed, speed));
        b.grid = grid.createProxy(centre - half, centre + half, BOX_SHAPE_PROXYTYPE, owner, groups[g], masks[g], nullptr);
        b.plain = plain.createProxy(centre - half, centre + half, BOX_SHAPE_PROXYTYPE, owner, groups[g], masks[g], nullptr);
        boxes.push_back(b);
    }

    void move(Box& b, btVector3 to) {
        b.centre = to;
        grid.setAabb(b.grid, to - b.half, to + b.half, nullptr);
        plain.setAabb(b.plain, to - b.half, to + b.half, nullptr);
    }

    void remove(size_t i) {
        grid.destroyProxy(boxes[i].grid, nullptr);
        plain.destroyProxy(boxes[i].plain, nullptr);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
    }

    static std::vector<std::pair<void*, void*>> pairsOf(btBroadphaseInterface& bp) {
        std::vector<std::pair<void*, void*>> out;
        const btBroadphasePairArray& a = bp.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < a.size(); ++i) out.emplace_back(a[i].m_pProxy0->m_clientObject, a[i].m_pProxy1->m_clientObject);
        return out;
    }

    void expectSame(const char* when, int step) {
        ASSERT_EQ(pairsOf(grid), pairsOf(plain)) << when << ", step " << step;
        ASSERT_EQ(grid.m_newpairs, plain.m_newpairs) << when << ", step " << step;
    }
};

TEST(PairSearchTest, FindsBulletsPairsInBulletsOrderOverMovingCrowds) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        PairSearch s(seed);
        const float half = seed % 2 ? 30.f : 150.f;  // crowded, and spread over many cells
        s.add(btVector3(0, -0.5f, 0), btVector3(2000, 0.5f, 200), 0);  // a ground under everything
        for (int i = 0; i < 120; ++i) {
            const btVector3 at(s.uni(-half, half), s.uni(0.f, 3.f), s.uni(-half, half));
            const int kind = s.pick(3);
            // Mostly car-sized; now and then a long wall or a box wider than the grid's query.
            const btVector3 size = s.pick(12) == 0 ? btVector3(s.uni(10.f, 60.f), 2.f, s.uni(0.5f, 40.f))
                                                   : btVector3(s.uni(0.3f, 1.2f), s.uni(0.3f, 1.f), s.uni(0.5f, 2.5f));
            s.add(at, size, kind);
        }
        int pairsSeen = 0;
        for (int step = 0; step < 300; ++step) {
            for (Box& b : s.boxes) {
                if (b.kind == 1) {
                    for (int a : {0, 2})
                        if (std::fabs(b.centre[a] + b.velocity[a]) > half) b.velocity[a] = -b.velocity[a];
                    s.move(b, b.centre + b.velocity);
                }
                if (b.kind == 2 && s.pick(20) == 0)
                    s.move(b, btVector3(s.uni(-half, half), s.uni(0.f, 3.f), s.uni(-half, half)));
            }
            s.expectSame("after the moves", step);
            if (testing::Test::HasFatalFailure()) return;
            s.grid.calculateOverlappingPairs(nullptr);
            s.plain.calculateOverlappingPairs(nullptr);
            s.expectSame("after the collide step", step);
            if (testing::Test::HasFatalFailure()) return;
            pairsSeen += s.grid.getOverlappingPairCache()->getNumOverlappingPairs();
            if (step % 25 == 24) {  // some go, some come; a still one starts to move
                s.remove(1 + static_cast<size_t>(s.pick(static_cast<int>(s.boxes.size()) - 1)));
                s.add(btVector3(s.uni(-half, half), 1.f, s.uni(-half, half)), btVector3(1, 1, 2), 1);
                s.boxes[static_cast<size_t>(1 + s.pick(static_cast<int>(s.boxes.size()) - 1))].kind = 1;
            }
        }
        EXPECT_GT(pairsSeen, 300) << "seed " << seed << ": the boxes must meet";
    }
}

}  // namespace
}  // namespace kerb::test
