#pragma once
// Builds objects from scene files (JSON). A file that is malformed, names an unknown component
// or field, gives a value of the wrong type or points at a missing object fails with one message
// naming the file, the object path and the field, and leaves nothing behind.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class Object;
class Component;

/// Scene, prefab and settings files larger than this are refused unread.
constexpr size_t kMaxSceneFileBytes = 16u << 20;

/// One scene (or prefab) being built; step() lets an asynchronous load spread the work.
class SceneBuild {
public:
    /// `file` is a scene file; `label` names it in messages.
    explicit SceneBuild(std::filesystem::path file);
    /// Builds from text already in memory (tests, fuzzing).
    static std::unique_ptr<SceneBuild> fromText(std::string text, std::string label);
    ~SceneBuild();

    /// Lets absolute paths reach any object of the current scene, not only survivors (prefabs
    /// instantiated during play).
    void allowWorldRefs();
    /// Does a slice of the work (at most `budget` objects); true when finished or failed.
    bool step(int budget = 250);
    /// Runs to the end.
    bool run();
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    /// 0 to 0.9 while building; 0.9 once built.
    float progress() const { return progress_; }
    /// Puts the built objects into the world and activates them (onCreate, onEnable).
    void commit();
    /// Removes everything built so far, with no hooks.
    void discard();
    const std::vector<Object*>& roots() const { return roots_; }

    struct Impl;

private:
    SceneBuild() = default;
    std::unique_ptr<Impl> impl_;
    std::vector<Object*> roots_;
    std::string error_;
    float progress_ = 0.f;
    bool committed_ = false;
};

/// Builds the contents of a deferred entry (`"deferred": true`) now. An inactive object stays
/// inactive and gets no hooks; its activation creates them. Fields elsewhere that point into it
/// are set. False, with one log line, when its contents cannot be built: it stays empty.
/// Activating an object that awaits its build calls this first.
bool buildDeferred(Object& o);
/// Told why when a deferred entry's contents cannot be built (the scene manager shows it); the
/// loader itself stays free of the scene manager.
void setDeferredFailureHandler(std::function<void(const std::string& why)> handler);
/// Builds the deferred objects that `field` of `component` points into (only those of list item
/// `item`, or all with -1), so the field's references are set.
void buildReferenced(const Component& component, std::string_view field, long item = -1);
/// The object at "A/B/C" from the roots, inactive included, building the deferred objects met
/// on the way and the target itself (tools: what a path named before deferral it names now).
Object* findByPathBuilding(std::string_view path);

/// Builds prefab `name` (scenes/prefabs/NAME.json) under `parent` (nullptr for a root) and
/// activates it; nullptr and one log line when it cannot be built.
Object* instantiatePrefab(const std::string& name, Object* parent = nullptr);

}  // namespace kerb
