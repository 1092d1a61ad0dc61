#pragma once
// Bullet's dynamic-tree broadphase with a uniform grid beside it, for many short rays a frame and
// the pair search of every moved body. Bullet's own walks visit trees whose depth grows with the
// number of bodies; the grid finds the same candidates from the few cells a short ray or a body's
// box covers. The grid keeps, per proxy, cells that cover its leaf box in the tree; a query tests
// each candidate's live leaf box with Bullet's own tests, so it picks exactly the proxies Bullet's
// walk would. Internal to the physics module.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <algorithm>
#include <vector>

namespace kerb {

class IndexedBroadphase : public btDbvtBroadphase {
public:
    static constexpr float kCell = 16.f;        // metres, in x and z
    static constexpr int kMaxCellsPerProxy = 64;  // larger boxes sit in one list every query reads
    static constexpr int kMaxCellsPerQuery = 16;  // longer rays and larger moved boxes take Bullet's own walk

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    /// Bullet's move, with the pair search of the moved proxy made from the grid: the same pairs
    /// are added, in the same order, and counted alike for Bullet's clean-up.
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    /// Calls `f(proxy)` once for every proxy whose leaf box Bullet's ray walk from `from` to `to`
    /// would accept, and whose filter pairs with the ray's `group` and `mask` (the ray callback's
    /// first test); false (and no calls) when the ray is too long for the grid. The grid is built
    /// on the first call and kept from then on.
    template <class F>
    bool forEachRayCandidate(const btVector3& from, const btVector3& to, int group, int mask, F&& f);

private:
    struct Range {
        int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty when x1 < x0
        bool large = false;
        bool operator==(const Range&) const = default;
    };
    struct Entry {
        btVector3 lo, hi;  // the leaf box when filed: it holds the live one, which only shrinks since
        btDbvtProxy* proxy = nullptr;
        Range range;
        uint32_t stamp = 0;
        // The proxy's filter, at hand: it is fixed from creation (the world re-adds a body to
        // change it).
        int group = 0, mask = 0;
    };
    static Range rangeOf(const btVector3& lo, const btVector3& hi, int maxCells);
    static uint64_t cellKey(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }

    // The cells that hold entries, open-addressed: a lookup is one probe into a flat array, and a
    // cell's first few entries sit in its slot (a node map costs a bucket, a node and the list,
    // each a cache miss once the scene outgrows the cache).
    class Cells {
    public:
        static constexpr int kInline = 7;  // a slot is one cache line
        struct alignas(64) Slot {
            uint64_t key = 0;
            int count = -1;  // entries in the cell; -1 for an empty slot
            int first[kInline] = {};
            std::vector<int> more;
        };
        const Slot* find(uint64_t key) const;
        void add(uint64_t key, int entry);
        void remove(uint64_t key, int entry);

    private:
        size_t home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
        void grow();
        std::vector<Slot> slots_;  // a power of two long, at most half full
        size_t used_ = 0;
        int shift_ = 64;
    };

    void enable();
    void place(btDbvtProxy* proxy);
    void link(int entry);
    void unlink(int entry);
    void drop(btDbvtProxy* proxy);
    uint32_t nextStamp();
    // Every entry filed in the range's cells and the large list; an entry may come more than once.
    template <class F>
    void forEachFiled(const Range& r, F&& visit);
    void addPairs(btDbvtProxy* proxy);
    void addPairsByTree(btDbvtProxy* proxy);
    // A proxy's entry is kept in its collision object's third user index (nothing else here
    // uses it): a lookup on every move of every body must not cost a hash.
    static btCollisionObject* objectOf(btBroadphaseProxy* p) { return static_cast<btCollisionObject*>(p->m_clientObject); }
    int entryOf(btDbvtProxy* proxy) const;

    bool on_ = false;
    uint32_t stamp_ = 0;
    std::vector<Entry> entries_;
    std::vector<int> free_;
    Cells cells_;
    std::vector<int> large_;
};

template <class F>
bool IndexedBroadphase::forEachRayCandidate(const btVector3& from, const btVector3& to, int group, int mask, F&& f) {
    // The same ray set-up as Bullet's world ray test, so the box test below answers as its walk.
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    unsigned int signs[3] = {inv[0] < 0.f, inv[1] < 0.f, inv[2] < 0.f};
    const btScalar lambdaMax = dir.dot(to - from);

    // The cells of the ray's box, a little wider: the walk's end point may pass `to` by a rounding.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    const Range r = rangeOf(lo - pad, hi + pad, kMaxCellsPerQuery);
    if (r.large) return false;
    if (!on_) enable();
    nextStamp();
    auto visit = [&](int i) {
        Entry& e = entries_[static_cast<size_t>(i)];
        if (e.stamp == stamp_) return;
        e.stamp = stamp_;
        if (!(e.group & mask) || !(group & e.mask)) return;
        // The filed box first (in the entry, at hand): a ray that misses it misses the live one.
        const btVector3 filed[2] = {e.lo, e.hi};
        btScalar tmin = 1.f;
        if (!btRayAabb2(from, inv, signs, filed, tmin, 0.f, lambdaMax)) return;
        const btDbvtVolume& v = e.proxy->leaf->volume;
        const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
        if (btRayAabb2(from, inv, signs, bounds, tmin, 0.f, lambdaMax)) f(static_cast<btBroadphaseProxy*>(e.proxy));
    };
    forEachFiled(r, visit);
    return true;
}

template <class F>
void IndexedBroadphase::forEachFiled(const Range& r, F&& visit) {
    for (int i : large_) visit(i);
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z)
            if (const Cells::Slot* c = cells_.find(cellKey(x, z))) {
                for (int k = 0, n = std::min(c->count, Cells::kInline); k < n; ++k) visit(c->first[k]);
                for (int i : c->more) visit(i);
            }
}

}  // namespace kerb
