/*
 * Turns requests for a scene change into finished changes. loadScene and loadSceneAsync only
 * record what is wanted; update() then builds the scene, at once or a slice per call, while
 * loadNow and loadFileNow build without waiting. These routes meet in replaceWith, which touches
 * the old scene only when the build has succeeded. A failure meant for the player is held in
 * failure_ until leaveFailure clears it and quits or queues the home scene.
 */
#include "platform/core/SceneManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace kerb {

SceneManager& SceneManager::get() {
    static SceneManager m;
    return m;
}

SceneManager::SceneManager() {
    // The handler keeps a bare pointer to this object, which works because get() holds the one
    // instance in a static. A deferred part carries no scene name, so its failure is booked on the
    // active scene.
    setDeferredFailureHandler([this](const std::string& why) { reportLoadFailure(activeScene(), why); });
}

bool SceneManager::loadCatalogue() {
    const auto p = Paths::scenesDir() / "catalogue.json";
    std::error_code ec;
    // A file_size error is passed over here, so a missing file gets its own message from the
    // stream check below.
    if (const auto size = std::filesystem::file_size(p, ec); !ec && size > kMaxSceneFileBytes) {
        Log::line("scene catalogue is larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB: " + p.string());
        return false;
    }
    std::ifstream in(p);
    if (!in) {
        Log::line("scene catalogue missing: " + p.string());
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("scenes") || !j["scenes"].is_array()) {
        Log::line("scene catalogue is not valid: " + p.string());
        return false;
    }
    // Entries gather in a local list, so one bad entry returns false with the previous catalogue
    // still whole.
    std::vector<SceneEntry> list;
    for (const auto& e : j["scenes"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") || !e["file"].is_string()) {
            Log::line("scene catalogue entry needs a name and a file: " + e.dump());
            return false;
        }
        std::string family;
        if (e.contains("family")) {
            if (!e["family"].is_string()) {
                Log::line("scene catalogue entry's family must be a string: " + e.dump());
                return false;
            }
            family = e["family"].get<std::string>();
        }
        bool home = false;
        if (e.contains("home")) {
            if (!e["home"].is_boolean()) {
                Log::line("scene catalogue entry's home must be true or false: " + e.dump());
                return false;
            }
            home = e["home"].get<bool>();
        }
        list.push_back({e["name"].get<std::string>(), e["file"].get<std::string>(), std::move(family), home});
    }
    setCatalogue(std::move(list));
    return true;
}

void SceneManager::setCatalogue(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }

// With duplicate names the first entry wins, so a later one cannot be reached by name.
int SceneManager::indexOf(std::string_view name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

// An empty path means the name is unknown; loadNow relies on that to tell the two cases apart.
std::filesystem::path SceneManager::fileFor(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? std::filesystem::path() : Paths::scenesDir() / scenes_[static_cast<size_t>(i)].file;
}

void SceneManager::refuse(std::string scene, std::string why) {
    Log::line(why);
    reportLoadFailure(std::move(scene), std::move(why));
}

void SceneManager::reportLoadFailure(std::string scene, std::string why) {
    // The first failure stays until leaveFailure or reset, so a follow-on error cannot hide the
    // cause.
    if (!failure_) failure_ = LoadFailure{std::move(scene), std::move(why)};
}

// With family "a" and entries x (family b), y (a), z (a, home), the answer is z; without z's home
// flag it is y; if no entry had family "a" it would be x. An empty catalogue gives an empty
// string.
std::string SceneManager::homeScene() const {
    const SceneEntry* first = nullptr;
    for (const SceneEntry& e : scenes_) {
        if (e.family != family_) continue;
        if (e.home) return e.name;
        if (!first) first = &e;
    }
    if (first) return first->name;
    return scenes_.empty() ? std::string() : scenes_.front().name;
}

bool SceneManager::failureQuits() const {
    const std::string home = homeScene();
    return home.empty() || (failure_ && failure_->scene == home);
}

void SceneManager::leaveFailure() {
    if (!failure_) return;
    // Must be asked before the reset, because failureQuits compares the home scene with the one
    // stored in failure_.
    const bool quits = failureQuits();
    failure_.reset();
    if (quits) {
        Application::quit();
        return;
    }
    loadScene(homeScene());
}

// Only records the request, so of several valid calls before the next update() the last one wins.
void SceneManager::loadScene(std::string_view name) {
    if (indexOf(name) < 0) {
        refuse(std::string(name), "scene not in the catalogue: " + std::string(name));
        return;
    }
    pendingImmediate_ = true;
    // Stored as an owned string because the caller's view may be gone by the time update() reads
    // it.
    immediateName_ = std::string(name);
}

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        // A bad index has no scene name to blame, so the failure is booked on the active scene.
        refuse(active_, "no scene at build index " + std::to_string(buildIndex));
        return;
    }
    loadScene(scenes_[static_cast<size_t>(buildIndex)].name);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->scene_ = std::string(name);
    if (indexOf(name) < 0) {
        refuse(std::string(name), "scene not in the catalogue: " + std::string(name));
        op->failed_ = true;
        return op;
    }
    // The same scene asked for again while it loads joins that load.
    if (pendingAsync_ && pendingAsync_->scene_ == name) return pendingAsync_;
    // Marking the old handle failed lets a routine waiting on it, such as loadWithProgress, leave
    // its loop.
    if (pendingAsync_) failAsync("replaced by a load of " + std::string(name));
    pendingAsync_ = op;
    asyncBuild_.reset();
    return op;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
        refuse(active_, "no scene at build index " + std::to_string(buildIndex));
        auto op = std::make_shared<AsyncLoad>();
        op->failed_ = true;
        return op;
    }
    return loadSceneAsync(scenes_[static_cast<size_t>(buildIndex)].name);
}

void SceneManager::failAsync(const std::string& why) {
    if (!pendingAsync_) return;
    pendingAsync_->failed_ = true;
    pendingAsync_.reset();
    asyncBuild_.reset();
    (void)why;
}

// The last step of each load. A failed build returns before the world is touched, which is why the
// current scene survives it.
Status SceneManager::replaceWith(SceneBuild& build, const std::string& name) {
    if (build.failed()) {
        lastError_ = build.error();
        Log::line(build.error());
        return fail(build.error());
    }
    World& w = World::get();
    // Whatever the old scene marked for destruction goes with it, then the scene itself.
    w.flushDestroyed();
    w.destroySceneObjects();
    // Name, index and family are set before commit(), because the hooks it runs may read them, and
    // a deferred part failing there is then booked on the new scene. An entry without a family
    // leaves family_ as it was.
    active_ = name;
    activeIndex_ = indexOf(name);
    if (activeIndex_ >= 0 && !scenes_[static_cast<size_t>(activeIndex_)].family.empty())
        family_ = scenes_[static_cast<size_t>(activeIndex_)].family;
    build.commit();
    lastError_.clear();
    for (auto& f : listeners_) f(name);
    return Status::success();
}

Status SceneManager::loadNow(std::string_view name) {
    const auto file = fileFor(name);
    if (file.empty()) {
        lastError_ = "scene not in the catalogue: " + std::string(name);
        Log::line(lastError_);
        return fail(lastError_);
    }
    return loadFileNow(file, std::string(name));
}

Status SceneManager::loadFileNow(const std::filesystem::path& file, std::string name) {
    SceneBuild build(file);
    // The result can be ignored, since replaceWith checks failed() itself.
    build.run();
    return replaceWith(build, name);
}

// An immediate request goes ahead of an asynchronous one and uses up the whole call.
void SceneManager::update() {
    if (pendingImmediate_) {
        // Cleared, and the name copied, before loading: a hook or listener that calls loadScene
        // during the change sets both again, and that request must last until the next update().
        pendingImmediate_ = false;
        const std::string name = immediateName_;
        // An asynchronous load of the same scene is dropped in favour of this one, but its handle
        // is kept to receive the result.
        auto joined = pendingAsync_ && pendingAsync_->scene_ == name ? pendingAsync_ : nullptr;
        if (pendingAsync_) {
            pendingAsync_.reset();
            asyncBuild_.reset();
        }
        const Status loaded = loadNow(name);
        if (!loaded.ok()) reportLoadFailure(name, lastError_);
        if (joined) {
            joined->failed_ = !loaded.ok();
            joined->done_ = loaded.ok();
            if (loaded.ok()) joined->progress_ = 1.f;
        }
        return;
    }
    if (!pendingAsync_) return;
    if (!asyncBuild_) {
        asyncBuild_ = std::make_unique<SceneBuild>(fileFor(pendingAsync_->scene_));
        // The first slice only reads the file: the new scene appears one frame later at the
        // earliest, while the current one keeps running.
        asyncBuild_->step();
        // Taking the larger value keeps the handle's progress from going backwards.
        pendingAsync_->progress_ = std::max(pendingAsync_->progress_, asyncBuild_->progress());
        // A build that failed on its first slice goes on to replaceWith, which logs the error and
        // sets lastError_.
        if (!asyncBuild_->failed()) return;
    } else {
        // The build's own answer decides: its progress may reach 0.9 early when prefabs bring
        // more objects than the file lists.
        const bool finished = asyncBuild_->step();
        pendingAsync_->progress_ = std::max(pendingAsync_->progress_, asyncBuild_->progress());
        if (!finished) return;
    }
    // The members are emptied before replaceWith runs hooks, so a hook can start another
    // asynchronous load without it being wiped or mixed with this one. The local handle and build
    // stay alive until the result is written.
    auto op = pendingAsync_;
    auto build = std::move(asyncBuild_);
    pendingAsync_.reset();
    const Status replaced = replaceWith(*build, op->scene_);
    if (!replaced.ok()) reportLoadFailure(op->scene_, lastError_);
    op->failed_ = !replaced.ok();
    op->done_ = replaced.ok();
    if (replaced.ok()) op->progress_ = 1.f;
}

// The catalogue and the listeners are kept.
void SceneManager::reset() {
    pendingImmediate_ = false;
    pendingAsync_.reset();
    asyncBuild_.reset();
    active_.clear();
    activeIndex_ = -1;
    family_.clear();
    lastError_.clear();
    failure_.reset();
}

// Both parameters are taken by value so that the coroutine holds its own copies across
// suspensions. If no catalogue scene is active, an empty name leads to index -1, which gives a
// handle already failed: the loop is skipped and setProgress is never called.
Routine loadWithProgress(std::string scene, std::function<void(float)> setProgress) {
    auto& sm = SceneManager::get();
    auto op = scene.empty() ? sm.loadSceneAsync(sm.activeIndex()) : sm.loadSceneAsync(scene);
    while (!op->isDone() && !op->failed()) {
        if (setProgress) setProgress(op->progress());
        co_await nextFrame();
    }
    // A failed load ends the loop too, so 1 is sent only when the scene was really replaced.
    if (setProgress && op->isDone()) setProgress(1.f);
}

}  // namespace kerb
