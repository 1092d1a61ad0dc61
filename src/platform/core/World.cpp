/*
 * Owns the objects of the scene and drives their components through creation, activation, frame
 * hooks, routines, timed calls and deletion. Objects may be built staged, outside the scene, and
 * then join it through commitStaged or adoptStaged; destroy only marks them, and flushDestroyed
 * deletes them later. Hooks may create, destroy or move objects at nearly any point, so loops here
 * go by index, copy child lists, or keep handles and look them up again. In a frame beginFrame
 * comes first, since it advances time and runs onBegin, without which the later hook passes skip a
 * component. An index by concrete type, repaired lazily on reads, answers component queries.
 */
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

namespace {
// Clocks are sums of float deltas; allow for their rounding when a wait is due.
constexpr double kTimeSlack = 1e-6;
}  // namespace

World& World::get() {
    static World w;
    return w;
}

Object* objectFromHandle(Handle h) { return World::get().objectAt(h); }
Component* componentFromHandle(Handle h) { return World::get().componentAt(h); }
Handle handleOf(const Object* o) { return o->handle(); }
Handle handleOf(const Component* c) { return c->handle(); }

// ---- Objects ----

Object* World::createStaged(std::string name, Object* parent) {
    auto o = std::unique_ptr<Object>(new Object());
    Object* raw = o.get();
    raw->name_ = std::move(name);
    raw->handle_ = objects_.add(raw);
    // Remembers the place in owned_ so deleteObject can remove the object without a search.
    raw->ownedIndex_ = owned_.size();
    owned_.push_back(std::move(o));
    ++objectCount_;
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    return raw;
}

Object* World::createObject(std::string name, Object* parent) {
    if (parent && !parent->inScene_) {
        // Under a staged parent the object is part of that load.
        return createStaged(std::move(name), parent);
    }
    Object* o = createStaged(std::move(name), parent);
    o->inScene_ = true;
    // The new object has no order key yet, so keys must be renumbered before use, but objects
    // already there keep their relative order.
    sceneOrderChanged(false);
    if (!parent) roots_.push_back(o);
    o->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
    return o;
}

// Deletes a subtree without running any hooks. Children go first, from a copy of the list, because
// each one erases itself from its parent's children_. roots_ is not touched, so the object must
// not be listed there.
void World::discardStaged(Object* root) {
    if (!root) return;
    for (Object* c : std::vector<Object*>(root->children_)) discardStaged(c);
    if (root->parent_) {
        auto& l = root->parent_->children_;
        l.erase(std::remove(l.begin(), l.end(), root), l.end());
    }
    deleteObject(root);
}

// Sets flags and index entries only; hooks come later. A parent is handled before its children
// because each child reads the parent's activeInHierarchy_: below an inactive parent everything
// ends up inactive.
void World::markInScene(Object& o) {
    o.inScene_ = true;
    o.activeInHierarchy_ = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
    syncIndex(o);
    for (Object* c : o.children_) markInScene(*c);
}

void World::adoptStaged(Object& from, Object& into) {
    KERB_INVARIANT(!from.inScene_ && !from.parent_ && into.inScene_, "a staged root moves onto an object of the scene");
    for (auto& c : from.components_) {
        c->object_ = &into;
        // Numbering continues after the components already there: if the target has two, the moved
        // ones get 2, 3 and so on.
        c->order_ = static_cast<uint32_t>(into.components_.size());
        into.components_.push_back(std::move(c));
    }
    from.components_.clear();
    sceneOrderChanged(false);
    for (Object* ch : from.children_) {
        ch->parent_ = &into;
        into.children_.push_back(ch);
        markInScene(*ch);
    }
    from.children_.clear();
    // The moved components now belong to an object already in the scene; the children were indexed
    // by markInScene.
    syncIndex(into);
    // Both lists of the source were emptied first, since discardStaged would otherwise delete the
    // moved children along with it.
    discardStaged(&from);
}

// Every root is marked and listed before the first hook runs, so a hook in one root can already
// find objects in another.
void World::commitStaged(const std::vector<Object*>& roots) {
    sceneOrderChanged(false);
    for (Object* r : roots) {
        KERB_INVARIANT(!r->inScene_, "a staged object is committed to the scene once");
        markInScene(*r);
        if (!r->parent_) roots_.push_back(r);
    }
    // Handles, because a hook of one root may delete a later one; a deleted root then looks up as
    // null and is skipped.
    std::vector<Handle> handles;
    for (Object* r : roots) handles.push_back(r->handle_);
    for (Handle h : handles)
        if (Object* r = objects_.get(h)) activateLoaded(*r);
}

// onCreate (first time) then onEnable for each component, in order; false when a hook
// deactivated or destroyed the object on the way.
bool World::enableComponents(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (!c->created_) {
            // Set before the call, so a hook that leads back here cannot run onCreate twice.
            c->created_ = true;
            if (c->hooks_ & hook::Create) c->onCreate();
        }
        if (!o.activeInHierarchy_ || o.doomed_) return false;
        if (c->enabled_ && !c->live_) {
            // Also set before its hook, so a nested updateLive sees no change and does not fire
            // onEnable again.
            c->live_ = true;
            if (!c->begun_ && !c->inBeginQueue_) {
                c->inBeginQueue_ = true;
                // onBegin is not run here but by the next runBegins, and the flag keeps a
                // component from being queued twice.
                beginQueue_.push_back(c);
            }
            if (c->hooks_ & hook::Enable) c->onEnable();
            if (!o.activeInHierarchy_ || o.doomed_) return false;
        }
    }
    return true;
}

// Runs the creation hooks of a freshly loaded subtree whose active flags are already set.
void World::activateLoaded(Object& o) {
    if (!o.activeInHierarchy_ || o.doomed_) return;
    if (o.awaitingBuild()) {
        // Built now, then activated like any object switched on.
        o.activeInHierarchy_ = false;
        // The flag was dropped because setHierarchyActive returns at once when it already has the
        // wanted value; the index has to follow the flag.
        syncIndex(o);
        setHierarchyActive(o, true);
        return;
    }
    if (!enableComponents(o)) return;
    std::vector<Handle> kids;
    for (Object* ch : o.children_) kids.push_back(ch->handle_);
    // A child that an earlier hook deleted or moved to another parent is skipped.
    for (Handle h : kids)
        if (Object* ch = objects_.get(h); ch && ch->parent_ == &o) activateLoaded(*ch);
}

// The component enters the per-hook lists even when its object is staged or inactive; the frame
// passes test live_ and begun_ before calling it. The slot numbers let deleteObject clear its
// entries directly.
void World::registerComponent(Component* c) {
    KERB_INVARIANT(!c->handle_, "a component joins the world once");
    c->handle_ = components_.add(c);
    if (c->hooks_ & hook::Frame) {
        c->frameSlot_ = static_cast<int>(frameList_.size());
        frameList_.push_back(c);
    }
    if (c->hooks_ & hook::LateFrame) {
        c->lateSlot_ = static_cast<int>(lateList_.size());
        lateList_.push_back(c);
    }
    if (c->hooks_ & hook::PhysicsStep) {
        c->stepSlot_ = static_cast<int>(stepList_.size());
        stepList_.push_back(c);
    }
    Object& o = *c->object_;
    // On a staged or inactive object no hook runs now; onCreate waits for enableComponents.
    if (o.inScene_ && o.activeInHierarchy_ && !o.doomed_) {
        indexAdd(c);
        c->created_ = true;
        if (c->hooks_ & hook::Create) c->onCreate();
        updateLive(o);
    }
}

// Brings every component's cached live flag in line with its object and enabled flag, firing
// onEnable/onDisable for those that change.
void World::updateLive(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Requiring created_ keeps onEnable from coming before onCreate.
        const bool want = c->created_ && c->enabled_ && o.activeInHierarchy_ && !o.doomed_;
        if (want == c->live_) continue;
        c->live_ = want;
        if (want) {
            if (!c->begun_ && !c->inBeginQueue_) {
                c->inBeginQueue_ = true;
                beginQueue_.push_back(c);
            }
            if (c->hooks_ & hook::Enable) c->onEnable();
        } else {
            if (c->hooks_ & hook::Disable) c->onDisable();
        }
        if (i >= o.components_.size()) break;
    }
}

// Switches a subtree on or off. Going on, an object's own components are enabled before its
// children, and a child with activeSelf_ false stays off with all below it. Nothing happens when
// the state already matches or the object is doomed.
void World::setHierarchyActive(Object& o, bool active) {
    if (o.activeInHierarchy_ == active || o.doomed_) return;
    // Deferred contents are built while the object is still inactive, so the steps below cover the
    // new components and children too.
    if (active && o.awaitingBuild()) buildDeferred(o);
    o.activeInHierarchy_ = active;
    syncIndex(o);
    if (active) {
        if (!enableComponents(o)) return;
        // Conditions are checked again for each child, since a sibling's hook may have moved it or
        // switched this object off.
        for (Object* ch : std::vector<Object*>(o.children_))
            if (ch->parent_ == &o && ch->activeSelf_ && o.activeInHierarchy_) setHierarchyActive(*ch, true);
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            // Routines are ended for good, not paused, so switching the object on again does not
            // resume them. Scheduled calls are left in place.
            stopRoutines(*c);
            if (c->live_) {
                c->live_ = false;
                if (c->hooks_ & hook::Disable) c->onDisable();
            }
        }
        for (Object* ch : std::vector<Object*>(o.children_))
            if (ch->parent_ == &o && !o.activeInHierarchy_) setHierarchyActive(*ch, false);
    }
}

// Marks the whole subtree at once, which takes it out of the index and ends its routines and timed
// calls, but leaves the memory in place until flushDestroyed. Repeated calls on the same object do
// nothing.
void World::destroy(Object* o) {
    if (!o || o->doomed_) return;
    std::function<void(Object&)> mark = [&](Object& x) {
        x.doomed_ = true;
        syncIndex(x);
        for (auto& c : x.components_) {
            c->live_ = false;
            stopRoutines(*c);
            // An empty name cancels every call of the component.
            cancelScheduled(*c, {});
        }
        for (Object* ch : x.children_) mark(*ch);
    };
    mark(*o);
    doomed_.push_back(o);
}

void World::flushDestroyed() {
    // Repeats because onDisable and onDestroy may destroy further objects, which land in doomed_
    // again.
    while (!doomed_.empty()) {
        std::vector<Handle> batch;
        // If a child and then its parent were destroyed, both are listed; whichever is deleted
        // along with the other no longer resolves, so nothing is deleted twice.
        for (Object* o : doomed_) batch.push_back(o->handle_);
        doomed_.clear();
        for (Handle h : batch)
            if (Object* o = objects_.get(h)) destroyNow(o);
    }
    compactLists();
}

void World::destroyNow(Object* o) {
    // Hooks first, over the whole subtree, while every object still exists.
    std::vector<Object*> order;
    std::function<void(Object*)> collect = [&](Object* x) {
        order.push_back(x);
        for (Object* ch : x->children_) collect(ch);
    };
    collect(o);
    std::vector<Handle> handles;
    for (Object* x : order) handles.push_back(x->handle_);
    for (Handle h : handles) {
        Object* x = objects_.get(h);
        if (!x) continue;
        // The subtree was collected afresh, so a child attached after destroy() gets its mark
        // here.
        x->doomed_ = true;
        syncIndex(*x);
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            stopRoutines(*c);
            cancelScheduled(*c, {});
            // live_ cannot be used, as destroy() has already cleared it, so the former state is
            // worked out from the other flags.
            if (c->created_ && c->enabled_ && x->activeInHierarchy_ && (c->hooks_ & hook::Disable)) c->onDisable();
            if (c->created_ && (c->hooks_ & hook::Destroy)) c->onDestroy();
        }
    }
    // Looked up again, since a hook may have deleted the root itself.
    o = objects_.get(handles.front());
    if (!o) return;
    if (o->parent_) {
        auto& l = o->parent_->children_;
        l.erase(std::remove(l.begin(), l.end(), o), l.end());
        o->parent_ = nullptr;
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
    }
    // Deletes children before their parent, walking a copy of each child list.
    std::function<void(Object*)> del = [&](Object* x) {
        for (Object* ch : std::vector<Object*>(x->children_)) del(ch);
        deleteObject(x);
    };
    del(o);
}

// Removes every trace of the object's components, then frees it. List entries are set to null
// instead of erased, so slots of other components stay valid and a pass under way can skip them.
void World::deleteObject(Object* o) {
    for (auto& c : o->components_) {
        KERB_INVARIANT(c->frameSlot_ < 0 || frameList_[c->frameSlot_] == c.get(), "a component's frame slot holds that component");
        KERB_INVARIANT(c->stepSlot_ < 0 || stepList_[c->stepSlot_] == c.get(), "a component's step slot holds that component");
        if (c->indexSlot_ >= 0) indexRemove(c.get());
        stopRoutines(*c);
        cancelScheduled(*c, {});
        if (c->frameSlot_ >= 0) frameList_[c->frameSlot_] = nullptr;
        if (c->lateSlot_ >= 0) lateList_[c->lateSlot_] = nullptr;
        if (c->stepSlot_ >= 0) stepList_[c->stepSlot_] = nullptr;
        if (c->inBeginQueue_) std::replace(beginQueue_.begin(), beginQueue_.end(), c.get(), static_cast<Component*>(nullptr));
        components_.remove(c->handle_);
        listsDirty_ = true;
    }
    objects_.remove(o->handle_);
    const size_t idx = o->ownedIndex_;
    // Swaps with the last entry so removal needs no shifting: deleting index 1 of 5 moves entry 4
    // to 1, and its ownedIndex_ must be updated to match.
    if (idx != owned_.size() - 1) {
        std::swap(owned_[idx], owned_.back());
        owned_[idx]->ownedIndex_ = idx;
    }
    owned_.pop_back();  // deletes o and its components
    --objectCount_;
}

// Closes the holes and keeps the order: A, null, C becomes A, C, and C's slot goes from 2 to 1. It
// must not run during a hook pass, which indexes by the size read at its start.
void World::compactLists() {
    if (!listsDirty_) return;
    auto compact = [](std::vector<Component*>& list, int Component::*slot) {
        size_t w = 0;
        for (Component* c : list)
            if (c) {
                c->*slot = static_cast<int>(w);
                list[w++] = c;
            }
        list.resize(w);
    };
    compact(frameList_, &Component::frameSlot_);
    compact(lateList_, &Component::lateSlot_);
    compact(stepList_, &Component::stepSlot_);
    listsDirty_ = false;
}

void World::destroySceneObjects() {
    // Roots with keep_ set survive together with their children.
    for (Object* r : std::vector<Object*>(roots_))
        if (!r->keep_) destroy(r);
    flushDestroyed();
}

// Live objects go first, with their hooks, and may still use the world; only then are leftovers
// and lists dropped.
void World::reset() {
    for (Object* r : std::vector<Object*>(roots_)) destroy(r);
    flushDestroyed();
    // Staged leftovers (a test that built without committing) go too.
    while (!owned_.empty()) {
        Object* o = owned_.back().get();
        while (o->parent_) o = o->parent_;
        // Starts from the topmost ancestor, because discarding takes the whole subtree; owned_
        // shrinks each round until the loop ends.
        discardStaged(o);
    }
    for (auto& r : routines_)
        if (r->h) r->h.destroy();
    routines_.clear();
    scheduled_.clear();
    beginQueue_.clear();
    frameList_.clear();
    lateList_.clear();
    stepList_.clear();
    doomed_.clear();
    roots_.clear();
    stepAccumulator_ = 0.0;
    listsDirty_ = false;
    buckets_.clear();
    views_.clear();
    ++fillClock_;
    Time::reset();
}

// ---- Finds ----

Object* World::findByPath(std::string_view path, bool includeInactive) const {
    // A leading slash is optional: "/Car/Wheel" and "Car/Wheel" both look for Wheel under the root
    // Car.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // Roots may share a name, so the search goes on when one of them lacks the rest of the path.
    for (Object* r : roots_) {
        if (r->name_ != first || r->doomed_) continue;
        Object* o = slash == std::string_view::npos ? r : r->findChild(path.substr(slash + 1));
        if (o && (includeInactive || o->activeInHierarchy_)) return o;
    }
    return nullptr;
}

// Visits parents before children in scene order and stops as soon as f returns true. An inactive
// or doomed object hides everything below it.
bool World::visitActive(const std::function<bool(Object&)>& f) const {
    std::function<bool(Object&)> visit = [&](Object& o) {
        if (!o.activeInHierarchy_ || o.doomed_) return false;
        if (f(o)) return true;
        for (Object* c : o.children_)
            if (visit(*c)) return true;
        return false;
    };
    for (Object* r : roots_)
        if (visit(*r)) return true;
    return false;
}

Object* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return findByPath(nameOrPath, false);
    Object* found = nullptr;
    // The assignment yields a non-null pointer, so the first match also ends the visit.
    visitActive([&](Object& o) { return o.name_ == nameOrPath && (found = &o); });
    return found;
}

Object* World::findWithTag(std::string_view tag) const {
    Object* found = nullptr;
    visitActive([&](Object& o) { return o.tag_ == tag && (found = &o); });
    return found;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    visitActive([&](Object& o) {
        if (o.tag_ == tag) out.push_back(&o);
        return false;
    });
    return out;
}

// Matches only the exact named type, without derived ones, unlike componentsOf. An id beyond the
// buckets means no component of that type was indexed.
Component* World::findComponentByType(std::string_view typeName) const {
    const TypeInfo* t = TypeRegistry::instance().find(typeName);
    if (!t || t->id >= buckets_.size()) return nullptr;
    TypeBucket& b = buckets_[t->id];
    // Closes holes and sorts, so the front item is non-null and the first in scene order.
    tidy(b);
    return b.items.empty() ? nullptr : b.items.front();
}

// ---- The type index ----
// Per concrete type, the components on active objects in the scene, kept in scene order lazily:
// additions append (and mark the list for sorting unless they land in order), removals leave a
// hole, and a read tidies up. A queried type's view merges the lists of every type it includes.

namespace {
// Compares object position first, then the component's place within its object: (3, 0), (3, 1),
// (4, 0).
bool sceneOrderLess(uint32_t keyA, uint32_t orderA, uint32_t keyB, uint32_t orderB) {
    return keyA != keyB ? keyA < keyB : orderA < orderB;
}
}  // namespace

// Brings the index in line with the three flags, so it must be called after a change to any of
// them. Calling it again changes nothing.
void World::syncIndex(Object& o) {
    const bool want = o.inScene_ && o.activeInHierarchy_ && !o.doomed_;
    for (auto& c : o.components_) {
        if (want && c->indexSlot_ < 0) indexAdd(c.get());
        else if (!want && c->indexSlot_ >= 0) indexRemove(c.get());
    }
}

void World::indexAdd(Component* c) {
    const uint32_t id = c->type_->id;
    if (id >= buckets_.size()) buckets_.resize(id + 1);
    TypeBucket& b = buckets_[id];
    b.type = c->type_;
    // True when the bucket is empty or holds only holes. Starting again moves fillClock_ on, which
    // makes every view choose its sources anew, as this type may not have been tested before.
    if (b.items.size() == b.holes) {
        b.items.clear();
        b.holes = 0;
        b.ordered = true;
        ++fillClock_;
    } else if (b.ordered) {
        // Stays in order when it lands after the last one, as objects do when a scene activates.
        const Component* last = nullptr;
        for (auto it = b.items.rbegin(); it != b.items.rend() && !last; ++it) last = *it;
        // Keys can be compared only when they are current; with stale keys the bucket counts as
        // unordered and tidy sorts it later.
        b.ordered = keysAt_ == keysEpoch_ && last &&
                    sceneOrderLess(last->object_->orderKey_, last->order_, c->object_->orderKey_, c->order_);
    }
    c->indexSlot_ = static_cast<int>(b.items.size());
    b.items.push_back(c);
    b.changedAt = ++indexClock_;
}

void World::indexRemove(Component* c) {
    TypeBucket& b = buckets_[c->type_->id];
    // Leaves a hole so the indexSlot_ of the others stays right.
    b.items[static_cast<size_t>(c->indexSlot_)] = nullptr;
    c->indexSlot_ = -1;
    if (++b.holes == b.items.size()) {
        b.items.clear();
        b.holes = 0;
        b.ordered = true;
    }
    b.changedAt = ++indexClock_;
}

// Two counters: any change makes the keys stale, but only a move of existing objects makes sorted
// lists suspect. Adding an object leaves the others in the same relative order.
void World::sceneOrderChanged(bool reordered) {
    ++keysEpoch_;
    if (reordered) ++reorderEpoch_;
}

// Numbers objects parent first. Pushing in reverse makes the stack pop the first child first:
// roots A, with child B, and C get 1, 2 and 3.
void World::ensureOrderKeys() const {
    if (keysAt_ == keysEpoch_) return;
    uint32_t next = 0;
    std::vector<Object*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->orderKey_ = ++next;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    keysAt_ = keysEpoch_;
}

void World::tidy(TypeBucket& b) const {
    if (b.holes > 0) {
        size_t w = 0;
        for (Component* c : b.items)
            if (c) {
                c->indexSlot_ = static_cast<int>(w);
                b.items[w++] = c;
            }
        b.items.resize(w);
        b.holes = 0;
    }
    if (b.items.size() > 1 && (!b.ordered || b.sortedAt != reorderEpoch_)) {
        ensureOrderKeys();
        auto less = [](const Component* x, const Component* y) {
            return sceneOrderLess(x->object_->orderKey_, x->order_, y->object_->orderKey_, y->order_);
        };
        // When the order already holds, changedAt is left alone, so views built from this bucket
        // stay fresh.
        if (!std::is_sorted(b.items.begin(), b.items.end(), less)) {
            std::sort(b.items.begin(), b.items.end(), less);
            for (size_t i = 0; i < b.items.size(); ++i) b.items[i]->indexSlot_ = static_cast<int>(i);
            b.changedAt = ++indexClock_;
        }
    }
    b.ordered = true;
    b.sortedAt = reorderEpoch_;
}

// Returns a cached list of the components of this type and those derived from it, rebuilt only
// when something it depends on has changed. The list belongs to the cache and a later call may
// refill it, so a caller whose loop can change the scene needs a copy.
const std::vector<Component*>& World::componentsOf(const TypeInfo& type) const {
    if (type.id >= views_.size()) views_.resize(type.id + 1);
    TypeView& v = views_[type.id];
    // With two or more sources, a reorder can change how they interleave even though no single
    // bucket changed; one source takes its order from the bucket.
    bool fresh = v.fills == fillClock_ && (v.sources.size() < 2 || v.sortedAt == reorderEpoch_);
    for (size_t i = 0; fresh && i < v.sources.size(); ++i) {
        TypeBucket& b = buckets_[v.sources[i]];
        // Tidied before the comparison, because sorting may itself advance changedAt.
        tidy(b);
        fresh = b.changedAt <= v.builtAt;
    }
    if (fresh) return v.items;
    v.sources.clear();
    for (uint32_t i = 0; i < buckets_.size(); ++i) {
        TypeBucket& b = buckets_[i];
        if (!b.type) continue;
        int8_t known = type.knownIncludes(*b.type);
        if (known == 0) {
            const Component* sample = nullptr;
            for (const Component* c : b.items)
                if ((sample = c)) break;
            // Leaving the type out is fine: its first component moves fillClock_ on and forces a
            // rebuild, with a sample to test.
            if (!sample) continue;  // tested once it has a component
            known = type.includes(*sample) ? 1 : 2;
        }
        if (known == 1) v.sources.push_back(i);
    }
    std::vector<Component*> items;
    items.reserve(v.items.size());
    for (uint32_t s : v.sources) {
        tidy(buckets_[s]);
        items.insert(items.end(), buckets_[s].items.begin(), buckets_[s].items.end());
    }
    if (v.sources.size() > 1) {
        ensureOrderKeys();
        std::sort(items.begin(), items.end(), [](const Component* x, const Component* y) {
            return sceneOrderLess(x->object_->orderKey_, x->order_, y->object_->orderKey_, y->order_);
        });
    }
    // Read after the tidy calls above, which may advance the clock; an earlier value would make
    // the view look stale at once.
    v.builtAt = indexClock_;
    // The version moves only when the contents differ, so callers can compare versions to skip
    // work.
    if (items != v.items) {
        v.items = std::move(items);
        v.version = v.builtAt;
    }
    v.fills = fillClock_;
    v.sortedAt = reorderEpoch_;
    return v.items;
}

uint64_t World::componentsVersion(const TypeInfo& type) const {
    // Refreshes the view first, as the stored version may lag behind the scene.
    componentsOf(type);
    return views_[type.id].version;
}

// Inactive objects are visited too. Child lists are copied once f has run on the parent, so
// children added by that call are included.
void World::forEachObject(const std::function<void(Object&)>& f) const {
    std::function<void(Object&)> visit = [&](Object& o) {
        f(o);
        for (Object* c : std::vector<Object*>(o.children_)) visit(*c);
    };
    for (Object* r : std::vector<Object*>(roots_)) visit(*r);
}


// ---- Routines and scheduled calls ----

RoutineId World::startRoutine(Component& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    // Ownership was taken by release(), so a refused routine must be destroyed here.
    if (!owner.object_->activeInHierarchy_ || owner.object_->doomed_) {
        Log::line("routine not started: " + owner.object_->path() + " is inactive");
        h.destroy();
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->h = h;
    st->owner = &owner;
    st->ownerHandle = owner.handle_;
    st->id = nextRoutineId_++;
    RoutineState* raw = st.get();
    // Stored before the first resume, so a stop request from inside the routine can find it.
    routines_.push_back(std::move(st));
    // Like a call: the routine runs at once up to its first wait.
    raw->running = true;
    h.resume();
    raw->running = false;
    // Covers both a routine that ended before any wait and one that stopped itself; its id is
    // still returned.
    if (h.done() || raw->stopped) {
        raw->stopped = true;
        h.destroy();
        raw->h = nullptr;
    }
    return RoutineId{raw->id};
}

void World::stopRoutine(Component& owner, RoutineId id) {
    for (auto& st : routines_)
        if (st->id == id.value && st->owner == &owner && !st->stopped) {
            st->stopped = true;
            // A coroutine must not be destroyed while it is executing, so a running one is only
            // marked and the code that resumed it frees it.
            if (!st->running && st->h) {
                st->h.destroy();
                st->h = nullptr;
            }
        }
}

void World::stopRoutines(Component& owner) {
    for (auto& st : routines_)
        if (st->owner == &owner && !st->stopped) {
            st->stopped = true;
            if (!st->running && st->h) {
                st->h.destroy();
                st->h = nullptr;
            }
        }
}

void World::runRoutines() {
    // Routines started during this pass have already run to their first wait and are looked at in
    // the next pass.
    const size_t n = routines_.size();
    const long long frame = Time::frameCount();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* st = routines_[i].get();
        if (st->stopped || !st->h) continue;
        auto& p = st->h.promise();
        bool due = false;
        switch (p.wake) {
            case WakeKind::Now: due = true; break;
            // A wait needs a later frame even when its time is zero. The slack lets a wait until
            // 2.0 finish when the clock reads 1.9999995.
            case WakeKind::ScaledTime: due = frame > p.wakeFrame && Time::time() + kTimeSlack >= p.wakeAt; break;
            case WakeKind::RealTime: due = frame > p.wakeFrame && Time::realtime() + kTimeSlack >= p.wakeAt; break;
            case WakeKind::NextFrame: due = frame > p.wakeFrame; break;
            // A missing predicate counts as true.
            case WakeKind::Predicate: due = frame > p.wakeFrame && (!p.until || p.until()); break;
        }
        if (!due) continue;
        st->running = true;
        st->h.resume();
        st->running = false;
        if (st->h.done()) st->stopped = true;
        if (st->stopped && st->h) {
            st->h.destroy();
            st->h = nullptr;
        }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& st) { return st->stopped && !st->h; }),
                    routines_.end());
}

// A negative delay counts as zero, and a period of zero or less means a single call. Only the
// address of the method entry is kept, so it must outlive the call.
void World::schedule(Component& owner, const MethodInfo& m, double delay, double period) {
    scheduled_.push_back({owner.handle_, &m, Time::time() + std::max(0.0, delay), period, false});
}

void World::cancelScheduled(Component& owner, std::string_view method) {
    // Only marks entries, because this may be called from a method that runScheduled is calling;
    // the erase follows that pass.
    for (auto& s : scheduled_)
        if (s.comp == owner.handle_ && (method.empty() || s.method->name == method)) s.dead = true;
}

bool World::isScheduled(const Component& owner, std::string_view method) const {
    for (const auto& s : scheduled_)
        if (!s.dead && s.comp == owner.handle_ && (method.empty() || s.method->name == method)) return true;
    return false;
}

void World::runScheduled() {
    const size_t n = scheduled_.size();
    for (size_t i = 0; i < n; ++i) {
        if (scheduled_[i].dead) continue;
        Component* c = components_.get(scheduled_[i].comp);
        // Only a missing or doomed owner drops the call; an inactive object still gets it.
        if (!c || c->object_->doomed_) {
            scheduled_[i].dead = true;
            continue;
        }
        if (Time::time() + kTimeSlack < scheduled_[i].due) continue;
        const MethodInfo* m = scheduled_[i].method;
        // The next time counts from the due time, not from now, so calls do not drift. With due
        // 1.0, period 0.1 and the clock at 1.35, one call runs and due becomes 1.1; later passes
        // catch up one call at a time.
        if (scheduled_[i].period > 0.0)
            scheduled_[i].due += scheduled_[i].period;
        else
            scheduled_[i].dead = true;
        m->call(*c, {});  // may schedule more: the vector can grow under us
    }
    scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [](const Scheduled& s) { return s.dead; }),
                     scheduled_.end());
}

void World::runBegins() {
    const size_t n = beginQueue_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = beginQueue_[i];
        if (!c) continue;
        c->inBeginQueue_ = false;
        // Cleared before onBegin runs, so the component may be deleted or queued again in the
        // meantime.
        beginQueue_[i] = nullptr;
        // A component switched off before its turn is dropped here; enabling it puts it in the
        // queue again.
        if (!c->live_ || c->begun_) continue;
        c->begun_ = true;
        if (c->hooks_ & hook::Begin) c->onBegin();
    }
    // Removes only the entries handled here; those queued by onBegin hooks wait for the next
    // frame.
    beginQueue_.erase(beginQueue_.begin(), beginQueue_.begin() + static_cast<long>(n));
}

// ---- The frame ----

void World::beginFrame(float unscaledDt) {
    // Time moves first so onBegin already sees the new frame's clock.
    Time::advance(unscaledDt);
    runBegins();
}

// Turns frame time into whole physics steps and carries the rest over: with a step of 0.02, a
// delta of 0.05 gives two steps and leaves 0.01.
int World::takeFixedSteps() {
    stepAccumulator_ += Time::delta();
    const double step = Time::fixedDelta();
    int steps = 0;
    while (stepAccumulator_ + kTimeSlack >= step && steps < maxSteps_) {
        stepAccumulator_ -= step;
        ++steps;
    }
    // After the cap is hit, at most one step of backlog is kept, so a slow frame does not burden
    // many later ones.
    if (steps == maxSteps_ && stepAccumulator_ > step) stepAccumulator_ = step;
    return steps;
}

float World::stepFraction() const {
    const double step = Time::fixedDelta();
    // Clamped because the slack can leave the remainder slightly below zero. With 0.01 left of a
    // 0.02 step the result is 0.5.
    return step > 0.0 ? static_cast<float>(std::clamp(stepAccumulator_ / step, 0.0, 1.0)) : 1.f;
}

void World::runPhysicsStepHooks() {
    // The size is read once, so components added by a hook wait for the next pass; null entries
    // belong to components deleted meanwhile.
    for (size_t i = 0, n = stepList_.size(); i < n; ++i) {
        Component* c = stepList_[i];
        if (c && c->live_ && c->begun_) c->onPhysicsStep();
    }
}

void World::runFrameHooks() {
    for (size_t i = 0, n = frameList_.size(); i < n; ++i) {
        Component* c = frameList_[i];
        if (c && c->live_ && c->begun_) c->onFrame();
    }
}

void World::runScheduledAndRoutines() {
    // Timed calls come first, so a routine waiting on a predicate sees their effects in the same
    // frame.
    runScheduled();
    runRoutines();
}

void World::runLateFrameHooks() {
    for (size_t i = 0, n = lateList_.size(); i < n; ++i) {
        Component* c = lateList_[i];
        if (c && c->live_ && c->begun_) c->onLateFrame();
    }
}

}  // namespace kerb
