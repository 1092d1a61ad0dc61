#include "platform/physics/RayIndex.h"

#include <bit>
#include <cmath>

namespace kerb {

namespace {
// Every leaf of a tree, for the first build of the grid.
struct CollectLeaves : btDbvt::ICollide {
    std::vector<btDbvtProxy*>& out;
    explicit CollectLeaves(std::vector<btDbvtProxy*>& o) : out(o) {}
    void Process(const btDbvtNode* leaf) override { out.push_back(static_cast<btDbvtProxy*>(leaf->data)); }
};

// Bullet's own pair search of a moved proxy: each leaf that overlaps it, as met in the tree walk.
struct TreePairs : btDbvt::ICollide {
    btDbvtBroadphase& bp;
    explicit TreePairs(btDbvtBroadphase& b) : bp(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
        ++bp.m_newpairs;
    }
};

// The filed box holds the live leaf box, so a box that misses it misses the leaf too.
bool overlaps(const btVector3& lo, const btVector3& hi, const btDbvtVolume& v) {
    const btVector3& mi = v.Mins();
    const btVector3& mx = v.Maxs();
    return lo.x() <= mx.x() && hi.x() >= mi.x() && lo.y() <= mx.y() && hi.y() >= mi.y() && lo.z() <= mx.z() &&
           hi.z() >= mi.z();
}
}  // namespace

uint32_t IndexedBroadphase::nextStamp() {
    if (++stamp_ == 0) {
        for (Entry& e : entries_) e.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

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
        for (int z = r.z0; z <= r.z1; ++z) cells_.add(cellKey(x, z), i);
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
        for (int z = r.z0; z <= r.z1; ++z) cells_.remove(cellKey(x, z), i);
}

// ---- the cell table ----

const IndexedBroadphase::Cells::Slot* IndexedBroadphase::Cells::find(uint64_t key) const {
    if (slots_.empty()) return nullptr;
    const size_t m = slots_.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & m) {
        const Slot& s = slots_[i];
        if (s.count < 0) return nullptr;
        if (s.key == key) return &s;
    }
}

void IndexedBroadphase::Cells::add(uint64_t key, int entry) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const size_t m = slots_.size() - 1;
    size_t i = home(key);
    while (slots_[i].count >= 0 && slots_[i].key != key) i = (i + 1) & m;
    Slot& s = slots_[i];
    if (s.count < 0) {
        s.key = key;
        s.count = 0;
        ++used_;
    }
    if (s.count < kInline)
        s.first[s.count] = entry;
    else
        s.more.push_back(entry);
    ++s.count;
}

void IndexedBroadphase::Cells::remove(uint64_t key, int entry) {
    if (slots_.empty()) return;
    const size_t m = slots_.size() - 1;
    size_t i = home(key);
    while (slots_[i].count >= 0 && slots_[i].key != key) i = (i + 1) & m;
    Slot& s = slots_[i];
    if (s.count < 0) return;
    // The last entry takes the place of the one that goes.
    auto at = [&s](int k) -> int& { return k < kInline ? s.first[k] : s.more[static_cast<size_t>(k - kInline)]; };
    int k = 0;
    while (k < s.count && at(k) != entry) ++k;
    if (k == s.count) return;
    at(k) = at(s.count - 1);
    if (s.count > kInline) s.more.pop_back();
    if (--s.count > 0) return;
    // An empty cell leaves the table; the slots after it that probed past it move back.
    --used_;
    for (size_t j = (i + 1) & m; slots_[j].count >= 0; j = (j + 1) & m) {
        const size_t h = home(slots_[j].key);
        const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (stays) continue;
        slots_[i] = std::move(slots_[j]);
        i = j;
    }
    slots_[i] = Slot{};
}

void IndexedBroadphase::Cells::grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t size = std::max<size_t>(64, old.size() * 2);
    slots_.assign(size, Slot{});
    shift_ = 64 - std::countr_zero(size);
    const size_t m = size - 1;
    for (Slot& s : old) {
        if (s.count < 0) continue;
        size_t i = home(s.key);
        while (slots_[i].count >= 0) i = (i + 1) & m;
        slots_[i] = std::move(s);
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
        e.group = proxy->m_collisionFilterGroup;
        e.mask = proxy->m_collisionFilterMask;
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
    entries_[static_cast<size_t>(i)] = Entry{v.Mins(), v.Maxs(), proxy, r, 0, proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask};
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

// Bullet's move does everything but the pair search when told the search is put off to its
// collide step; the search then runs here at once, where Bullet's would have. Bullet searches
// only when the leaf box was rebuilt: on leaving the fixed tree, or on a move (and count of it)
// past the box's margin.
void IndexedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    if (m_deferedcollide) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        if (on_) place(static_cast<btDbvtProxy*>(proxy));
        return;
    }
    if (!on_) enable();
    auto* p = static_cast<btDbvtProxy*>(proxy);
    const bool wasFixed = p->stage == STAGECOUNT;
    const unsigned done = m_updates_done;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    place(p);
    if (wasFixed || m_updates_done != done) addPairs(p);
}

// Bullet adds a pair for every overlapping leaf; only a pair not yet in the cache changes it, by
// going to the end of the pair list. One new pair ends up in the same place whatever the order
// the leaves come in; with two or more, the tree's order counts, and the tree is walked.
void IndexedBroadphase::addPairs(btDbvtProxy* proxy) {
    const btDbvtVolume& box = proxy->leaf->volume;
    const Range r = rangeOf(box.Mins(), box.Maxs(), kMaxCellsPerQuery);
    const int entry = entryOf(proxy);
    if (r.large || entry < 0) {
        addPairsByTree(proxy);
        return;
    }
    const uint32_t stamp = nextStamp();
    entries_[static_cast<size_t>(entry)].stamp = stamp;  // never paired with itself
    int met = 0, fresh = 0;
    btDbvtProxy* first = nullptr;
    forEachFiled(r, [&](int i) {
        Entry& e = entries_[static_cast<size_t>(i)];
        if (e.stamp == stamp) return;
        e.stamp = stamp;
        if (!overlaps(e.lo, e.hi, box) || !Intersect(e.proxy->leaf->volume, box)) return;
        ++met;
        if (fresh < 2 && m_paircache->needsBroadphaseCollision(e.proxy, proxy) && !m_paircache->findPair(e.proxy, proxy)) {
            if (++fresh == 1) first = e.proxy;
        }
    });
    if (fresh > 1) {
        addPairsByTree(proxy);
        return;
    }
    if (first) m_paircache->addOverlappingPair(first, proxy);
    m_newpairs += met;
}

void IndexedBroadphase::addPairsByTree(btDbvtProxy* proxy) {
    TreePairs pairs(*this);
    m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, proxy->leaf, pairs);
    m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, proxy->leaf, pairs);
}

}  // namespace kerb
