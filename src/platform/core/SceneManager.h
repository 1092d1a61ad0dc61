#pragma once
// The scene catalogue (names in build order) and the four ways to change scene: immediate by
// name, immediate by the current build index, asynchronous by name, and the progress load built
// on the asynchronous one. Changes complete at the end of the frame that finishes them.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/core/Routine.h"

namespace kerb {

class SceneBuild;
class Component;

/// What an asynchronous load hands back: its progress (never going backwards) and whether the
/// new scene has replaced the old one.
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0.f;
    bool done_ = false;
    bool failed_ = false;
};

struct SceneEntry {
    std::string name;
    std::string file;    // relative to scenes/
    std::string family = {};  // the group of screens it belongs to; empty: the group of the scene before
    bool home = false;        // its family's menu: where the way back from a failed load leads
};

/// A scene the game asked for that could not be loaded, or a part of the active scene that could
/// not be built: what the player is told until the way back is taken.
struct LoadFailure {
    std::string scene;  // the scene that failed
    std::string why;    // the loader's message (also the log line)
};

class SceneManager {
public:
    static SceneManager& get();

    /// Reads scenes/catalogue.json; false (and a log line) when it is missing or bad.
    bool loadCatalogue();
    void setCatalogue(std::vector<SceneEntry> scenes);
    const std::vector<SceneEntry>& catalogue() const { return scenes_; }
    /// Build index of a scene name, or -1.
    int indexOf(std::string_view name) const;

    const std::string& activeScene() const { return active_; }
    /// The family of the most recent scene whose entry names one (set before the new scene's
    /// hooks run); empty until then.
    const std::string& family() const { return family_; }
    /// Sets the family for a scene without one started next (start-up, tests).
    void setFamily(std::string f) { family_ = std::move(f); }
    int activeIndex() const { return activeIndex_; }

    /// Loads `name` at the end of this frame.
    void loadScene(std::string_view name);
    /// Reloads the scene at `buildIndex` at the end of this frame (restart).
    void loadScene(int buildIndex);
    /// Starts reading `name` over the next frames; the current scene runs until it is replaced.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
    /// Replaces the scene right now (start-up, tests, the console). On failure the loader's
    /// message, and the current scene stays.
    Status loadNow(std::string_view name);
    /// Builds a scene file that is not in the catalogue, right now (tests and tools).
    Status loadFileNow(const std::filesystem::path& file, std::string name);

    /// Whether a change is requested or in progress.
    bool changePending() const { return pendingImmediate_ || static_cast<bool>(pendingAsync_); }
    /// Called with the new scene's name each time a scene has been replaced.
    void addSceneChangeListener(std::function<void(const std::string&)> f) { listeners_.push_back(std::move(f)); }
    /// The last failed load's message (empty if none).
    const std::string& lastError() const { return lastError_; }

    /// The failure the player has not yet left (the first since the last way back). Changes the
    /// game asked for (loadScene, loadSceneAsync) and deferred parts that fail to build report
    /// one; loadNow does not (its caller has the status).
    const std::optional<LoadFailure>& loadFailure() const { return failure_; }
    void reportLoadFailure(std::string scene, std::string why);
    /// Where the way back leads: the current family's home scene (its catalogue entry says
    /// "home"), else that family's first scene, else the first scene of the catalogue.
    std::string homeScene() const;
    /// Whether the way back is to quit: the home scene is the one that failed (or there is none).
    bool failureQuits() const;
    /// Takes the way back: forgets the failure and loads the home scene at the end of the frame,
    /// or quits when there is nowhere else to go.
    void leaveFailure();

    /// End-of-frame work: advance the asynchronous load and complete a change.
    void update();
    /// Forgets pending changes and the active scene (tests).
    void reset();

private:
    SceneManager();
    std::filesystem::path fileFor(std::string_view name) const;
    Status replaceWith(SceneBuild& build, const std::string& name);
    void failAsync(const std::string& why);
    /// A change that cannot even start: one log line, and the player is told.
    void refuse(std::string scene, std::string why);

    std::vector<SceneEntry> scenes_;
    std::string active_;
    int activeIndex_ = -1;
    std::string family_;
    bool pendingImmediate_ = false;
    std::string immediateName_;
    std::shared_ptr<AsyncLoad> pendingAsync_;
    std::unique_ptr<SceneBuild> asyncBuild_;
    std::vector<std::function<void(const std::string&)>> listeners_;
    std::string lastError_;
    std::optional<LoadFailure> failure_;
};

/// The progress load: starts an asynchronous load of `scene` (or reloads the current scene when
/// `scene` is empty), then on every frame hands the load's progress to `setProgress` until the
/// new scene replaces this one. Run it with owner.startRoutine(...).
Routine loadWithProgress(std::string scene, std::function<void(float)> setProgress);

}  // namespace kerb
