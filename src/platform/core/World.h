#pragma once
// The world: every live object, the hook lists, routines, scheduled calls and the frame loop.
// There is one world per run, reached through World::get(); tests reset it between cases.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace kerb {

struct MethodInfo;
struct TypeInfo;
template <class T>
const TypeInfo& typeInfoOf();

class World {
public:
    static World& get();

    /// Destroys every object at once (with their onDisable/onDestroy) and clears the clocks'
    /// dependants: for tests and a fresh run. The engine's reset also resets its systems.
    void reset();

    /// Creates an active object at the end of the scene (or under `parent`); its components are
    /// created as they are added.
    Object* createObject(std::string name, Object* parent = nullptr);
    /// Marks an object and its children for destruction at the end of the frame.
    void destroy(Object* o);

    // The phases of a frame. The engine (platform/engine/Engine.cpp) calls them, and its systems
    // between them, in the one order of the frame.
    /// Advances the clocks by `unscaledDt` seconds, then runs onBegin for components not yet begun.
    void beginFrame(float unscaledDt);
    /// The fixed steps this frame owes by scaled time (capped; the rest of the time is dropped).
    int takeFixedSteps();
    /// Inside one fixed step, before the physics world steps: every onPhysicsStep.
    void runPhysicsStepHooks();
    /// Every onFrame.
    void runFrameHooks();
    /// Scheduled calls that are due, then routines that are due.
    void runScheduledAndRoutines();
    /// Every onLateFrame.
    void runLateFrameHooks();
    /// Maximum fixed steps per frame (the rest of the time is dropped).
    void setMaxStepsPerFrame(int n) { maxSteps_ = n > 0 ? n : 1; }
    /// How far (0..1) the frame's time has run into the next fixed step: the share of the way from
    /// the last step's pose to the next one that the picture shows.
    float stepFraction() const;

    // Finds: active objects only, in scene order. Finds by component type read the type index
    // (below) and never walk the scene.
    Object* find(std::string_view nameOrPath) const;
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent() const;
    template <class T>
    std::vector<T*> findComponents() const;
    /// First component of exactly the type registered as `typeName`.
    Component* findComponentByType(std::string_view typeName) const;
    /// The type index: every component of `type` (or of a type derived from it) on an active
    /// object, in scene order. The list stays valid until the next change to the scene.
    const std::vector<Component*>& componentsOf(const TypeInfo& type) const;
    /// Changes whenever componentsOf(type) may have changed: callers that keep their own copy
    /// refresh it when this moves.
    uint64_t componentsVersion(const TypeInfo& type) const;
    /// Any object, active or not, by "A/B/C" path from the roots (tools and loaders).
    Object* findByPath(std::string_view path, bool includeInactive = true) const;

    const std::vector<Object*>& roots() const { return roots_; }
    /// Depth-first over active objects in scene order until `f` returns true; true if it did.
    bool visitActive(const std::function<bool(Object&)>& f) const;
    /// Depth-first over every object in scene order (inactive included).
    void forEachObject(const std::function<void(Object&)>& f) const;
    size_t objectCount() const { return objectCount_; }


    // Used by the scene loader.
    Object* createStaged(std::string name, Object* parent);
    void discardStaged(Object* root);
    /// Puts built roots into the scene and activates them in scene order; every object of the
    /// load is findable before the first onCreate runs.
    void commitStaged(const std::vector<Object*>& roots);
    /// Moves the components and children of staged root `from` onto `into`, an object of the
    /// scene (a deferred entry being built), and discards `from`. Nothing is created: `into`'s
    /// activation creates them as usual.
    void adoptStaged(Object& from, Object& into);
    /// Destroys every root not kept across scene changes, at once (scene replacement).
    void destroySceneObjects();

    // Engine internals used by Component and Object.
    Object* objectAt(Handle h) const { return objects_.get(h); }
    Component* componentAt(Handle h) const { return components_.get(h); }
    RoutineId startRoutine(Component& owner, Routine r);
    void stopRoutine(Component& owner, RoutineId id);
    void stopRoutines(Component& owner);
    void schedule(Component& owner, const MethodInfo& m, double delay, double period);
    void cancelScheduled(Component& owner, std::string_view method);
    bool isScheduled(const Component& owner, std::string_view method) const;
    /// Flushes deferred destruction now (the frame does this at its end).
    void flushDestroyed();

private:
    friend class Object;
    friend class Component;
    World() = default;
    void registerComponent(Component* c);
    void updateLive(Object& o);
    void setHierarchyActive(Object& o, bool active);
    void activateLoaded(Object& o);
    void markInScene(Object& o);
    bool enableComponents(Object& o);
    void destroyNow(Object* o);
    void runBegins();
    void runScheduled();
    void runRoutines();
    void compactLists();
    void deleteObject(Object* o);
    // The type index.
    void syncIndex(Object& o);
    void indexAdd(Component* c);
    void indexRemove(Component* c);
    void sceneOrderChanged(bool reordered);

    struct TypeBucket {  // one concrete type's listed components; nullptr marks a removed one
        const TypeInfo* type = nullptr;
        std::vector<Component*> items;
        size_t holes = 0;
        bool ordered = true;
        uint32_t sortedAt = 0;   // reorderEpoch_ when last put in scene order
        uint64_t changedAt = 0;  // indexClock_ at the last change
    };
    struct TypeView {  // a queried type: the buckets of the types it includes, merged
        std::vector<Component*> items;
        std::vector<uint32_t> sources;
        uint64_t builtAt = 0;
        uint64_t version = 0;  // builtAt of the last build that changed the items
        uint64_t fills = ~0ull;
        uint32_t sortedAt = 0;  // reorderEpoch_ when merged
    };
    void tidy(TypeBucket& b) const;
    void ensureOrderKeys() const;

    struct RoutineState {
        Routine::Handle h;
        Component* owner = nullptr;
        Handle ownerHandle;
        unsigned long long id = 0;
        bool running = false;
        bool stopped = false;
    };
    struct Scheduled {
        Handle comp;
        const MethodInfo* method = nullptr;
        double due = 0.0;
        double period = -1.0;
        bool dead = false;
    };

    SlotTable<Object> objects_;
    SlotTable<Component> components_;
    std::vector<std::unique_ptr<Object>> owned_;  // index kept in no particular order
    std::vector<Object*> roots_;
    size_t objectCount_ = 0;
    std::vector<Component*> frameList_, lateList_, stepList_, beginQueue_;
    bool listsDirty_ = false;
    std::vector<Object*> doomed_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    unsigned long long nextRoutineId_ = 1;
    std::vector<Scheduled> scheduled_;
    double stepAccumulator_ = 0.0;
    int maxSteps_ = 8;

    mutable std::vector<TypeBucket> buckets_;  // by concrete type id
    mutable std::deque<TypeView> views_;       // by queried type id; grows without moving
    mutable uint64_t indexClock_ = 0;
    uint64_t fillClock_ = 0;  // moves when a type's list goes from empty to not empty
    uint32_t keysEpoch_ = 1;  // moves when an object joins the scene or changes parent
    mutable uint32_t keysAt_ = 0;
    uint32_t reorderEpoch_ = 0;  // moves when objects already in the scene may change order
};

/// Shorthand: the one world.
inline World& world() { return World::get(); }

template <class T>
T* World::findComponent() const {
    const auto& all = componentsOf(typeInfoOf<T>());
    return all.empty() ? nullptr : static_cast<T*>(all.front());
}

template <class T>
std::vector<T*> World::findComponents() const {
    const auto& all = componentsOf(typeInfoOf<T>());
    std::vector<T*> out;
    out.reserve(all.size());
    for (Component* c : all) out.push_back(static_cast<T*>(c));
    return out;
}

}  // namespace kerb
