#pragma once
// The persistent key/value store: typed integers, floats and strings that outlive a scene and a
// run. Reads and writes are in memory; the save file is replaced atomically when flushed, and the
// previous good file is kept as a backup so a damaged file never costs more than one save.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kerb {

class Store {
public:
    /// A stored value. A key holds the type it was last written with.
    using Value = std::variant<int, float, std::string>;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    /// Keys to values; looked up by string_view so a write of an existing key allocates nothing.
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    /// Flushes what is still dirty, without logging (the log may already be gone at exit).
    ~Store();

    /// The game's one store.
    static Store& instance();

    /// Opens the save folder (created if missing) and loads its file, replacing what is in memory.
    /// A damaged file (it does not parse or check) is set aside as "<name>.corrupt-<time>",
    /// reported in one log line, and the store starts from the backup copy, or from defaults.
    /// A file that cannot be read now (permission, I/O error, not a regular file), or a folder
    /// another copy of the game holds, leaves every file alone: the store runs without saving
    /// (saving() is false) and says so in that one line.
    void open(const std::filesystem::path& saveDir);
    /// Flushes, then forgets the folder and every key; the store is in memory only afterwards.
    void close();
    /// Drops every key in memory; the next flush writes an empty save.
    void clearMemory();

    /// The stored value, or def when the key is missing or holds another type.
    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key, float def) const;
    std::string getString(std::string_view key, std::string_view def) const;

    /// Writing the value already stored changes nothing and does not dirty the store.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    /// For the console and tools; the game itself always reads with a default.
    bool hasKey(std::string_view key) const;
    size_t size() const { return values_.size(); }

    /// Writes the file if dirty: temporary file, fsync, previous file to backup, rename, fsync of
    /// the folder. Does nothing while no folder is open. A failure is logged once and retried.
    void flush();
    /// Called every frame with real time since start (seconds); flushes once flushDelay() has
    /// passed since the first unflushed change.
    void tick(double realSeconds);
    bool dirty() const { return dirty_; }
    /// False when this session runs without saving; notSavingReason() then says why.
    bool saving() const { return notSaving_.empty(); }
    const std::string& notSavingReason() const { return notSaving_; }

    /// Delay between the first unflushed change and the flush from tick() (real seconds).
    /// Bounded to 0..kMaxFlushDelay; not a number gives the default of 2 s.
    void setFlushDelay(double realSeconds);
    static constexpr double kMaxFlushDelay = 600.0;
    double flushDelay() const { return flushDelay_; }

    /// Calls f(std::string_view key, const Value& value) for every key, in byte order of the keys.
    template <class F>
    void forEach(F&& f) const;

    /// The open folder; empty while closed.
    const std::filesystem::path& saveDir() const { return dir_; }
    /// The save file and its backup in the open folder.
    std::filesystem::path filePath() const;
    std::filesystem::path backupPath() const;
    /// Held (flock) by the store that owns the folder while it is open.
    std::filesystem::path lockPath() const;

    /// The file reader: the keys of a save file's text, or nothing (with a short reason in why)
    /// when the text is not a complete, well-formed file with a matching checksum.
    static std::optional<Map> parse(std::string_view text, std::string* why = nullptr);
    /// The text of a save file holding these keys.
    static std::string serialize(const Map& values);

    static constexpr const char* kFileName = "prefs.json";

private:
    template <class T>
    void setNumber(std::string_view key, T value);
    void markDirty();
    bool writeFile(std::string& error);
    bool flushNow(bool report);
    bool lock();
    void unlock();
    void recoverTemporaryFiles();

    Map values_;
    std::filesystem::path dir_;
    bool dirty_ = false;
    bool failing_ = false;        // the last flush failed and was reported
    bool mainGood_ = false;       // the main file is one we loaded or wrote, fit to be the backup
    bool backupWarned_ = false;   // an obstacle at the backup's name has been reported
    std::string notSaving_;       // why this session does not save; empty while it does
    int lockFd_ = -1;
    unsigned tempSeq_ = 0;
    double flushDelay_ = 2.0;     // real seconds
    double lastTick_ = -1.0;      // real seconds; negative until the first tick
    double dirtySince_ = -1.0;    // real seconds; negative until a tick has seen the change
};

template <class F>
void Store::forEach(F&& f) const {
    std::vector<const Map::value_type*> sorted;
    sorted.reserve(values_.size());
    for (const auto& entry : values_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted) f(std::string_view(entry->first), entry->second);
}

}  // namespace kerb
