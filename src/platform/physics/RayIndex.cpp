#include "platform/physics/RayIndex.h"

#include <cmath>

namespace kerb {

namespace {
// Every leaf of a tree, for the first build of the grid.
struct CollectLeaves : btDbvt::ICollide {
    std::vector<btDbvtProxy*>& out;
    explicit CollectLeaves(std::vector<btDbvtProxy*>& o) : out(o) {}
    void Process(const btDbvtNode* leaf) override { out.push_back(static_cast<btDbvtProxy*>(leaf->data)); }
};
}  // namespace

IndexedBroadphase::Range IndexedBroadphase::rangeOf(const btVector3& lo, const btVector3& hi, int maxCells) {
    Range r;
    // Boxes far out (an endless plane) or not finite go to the list read by every query.
    constexpr float kFar = 1e6f;
    for (int a : {0, 2})
        if (!(std::fabs(lo[a]) < kFar) || !(std::fabs(hi[a]) < kFar) || !(lo[a] <= hi[a])) {
            r.large = true;
            return r;
        }
    r.x0 = static_cast<int>(std::floor(lo.x() / kCell));
    r.x1 = static_cast<int>(std::floor(hi.x() / kCell));
    r.z0 = static_cast<int>(std::floor(lo.z() / kCell));
    r.z1 = static_cast<int>(std::floor(hi.z() / kCell));
    const int64_t cells = int64_t(r.x1 - r.x0 + 1) * int64_t(r.z1 - r.z0 + 1);
    if (cells > maxCells) r = Range{0, 0, -1, -1, true};
    return r;
}

void IndexedBroadphase::enable() {
    on_ = true;
    std::vector<btDbvtProxy*> all;
    CollectLeaves collect(all);
    for (btDbvt& set : m_sets)
        if (set.m_root) btDbvt::enumLeaves(set.m_root, collect);
    for (btDbvtProxy* p : all) place(p);
}

void IndexedBroadphase::link(int i) {
    const Range& r = entries_[static_cast<size_t>(i)].range;
    if (r.large) {
        large_.push_back(i);
        return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) cells_[cellKey(x, z)].push_back(i);
}

void IndexedBroadphase::unlink(int i) {
    auto take = [i](std::vector<int>& v) {
        for (size_t k = 0; k < v.size(); ++k)
            if (v[k] == i) {
                v[k] = v.back();
                v.pop_back();
                return;
            }
    };
    const Range& r = entries_[static_cast<size_t>(i)].range;
    if (r.large) {
        take(large_);
        return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z)
            if (auto it = cells_.find(cellKey(x, z)); it != cells_.end()) {
                take(it->second);
                if (it->second.empty()) cells_.erase(it);
            }
}

int IndexedBroadphase::entryOf(btDbvtProxy* proxy) const {
    const int i = objectOf(proxy)->getUserIndex3();
    return i >= 0 && i < static_cast<int>(entries_.size()) && entries_[static_cast<size_t>(i)].proxy == proxy ? i : -1;
}

// Files the proxy under the cells of its leaf box as it stands. A leaf box only grows through
// setAabb and creation (both come here); Bullet's move of a resting proxy into its fixed tree
// shrinks it to the proxy's own box, which the cells filed before still cover.
void IndexedBroadphase::place(btDbvtProxy* proxy) {
    const btDbvtVolume& v = proxy->leaf->volume;
    const Range r = rangeOf(v.Mins(), v.Maxs(), kMaxCellsPerProxy);
    if (const int i = entryOf(proxy); i >= 0) {
        Entry& e = entries_[static_cast<size_t>(i)];
        e.lo = v.Mins();
        e.hi = v.Maxs();
        if (e.range == r) return;
        unlink(i);
        e.range = r;
        link(i);
        return;
    }
    int i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    entries_[static_cast<size_t>(i)] = Entry{v.Mins(), v.Maxs(), proxy, r, 0};
    objectOf(proxy)->setUserIndex3(i);
    link(i);
}

void IndexedBroadphase::drop(btDbvtProxy* proxy) {
    const int i = entryOf(proxy);
    if (i < 0) return;
    unlink(i);
    entries_[static_cast<size_t>(i)] = Entry{};
    free_.push_back(i);
    objectOf(proxy)->setUserIndex3(-1);
}

btBroadphaseProxy* IndexedBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    btBroadphaseProxy* p = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    if (on_) place(static_cast<btDbvtProxy*>(p));
    return p;
}

void IndexedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (on_) drop(static_cast<btDbvtProxy*>(proxy));
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void IndexedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    if (on_) place(static_cast<btDbvtProxy*>(proxy));
}

}  // namespace kerb
