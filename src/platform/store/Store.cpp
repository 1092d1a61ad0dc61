/*
 * Holds typed key values in memory and keeps them on disk as one checksummed JSON file with a
 * backup copy. open tries to lock the folder, finishes an interrupted save, then loads the main
 * file or falls back to the backup. Setters change the map and mark it dirty; tick writes it once
 * the delay has passed, and flush, close and the destructor write at once. A write fills a
 * temporary file, turns the old main file into the backup and renames the new one into place. When
 * notSaving_ holds a reason, changes stay in memory.
 */
#include "platform/store/Store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace kerb {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A save is a few hundred bytes; anything far larger is not one of ours.
constexpr size_t kMaxFileBytes = 16u << 20;
// parse accepts this number alone and treats another as damage, which makes open set the file
// aside. Raising it therefore needs code in parse that still reads the older layout.
constexpr int kVersion = 1;

// ---- text helpers -------------------------------------------------------------------------

// Well-formed UTF-8 as JSON requires it: no overlongs, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        const unsigned c = byte(i);
        if (c < 0x80) { ++i; continue; }
        size_t len;
        // Bounds for the second byte, narrowed below for four lead bytes. E0 80 80 would be an
        // overlong form, so E0 needs at least A0; ED A0 80 would be the surrogate U+D800, so ED
        // stops at 9F; F4 90 would pass U+10FFFF, so F4 stops at 8F.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return false;
        if (i + len > s.size()) return false;
        if (byte(i + 1) < lo || byte(i + 1) > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        i += len;
    }
    return true;
}

std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts lowercase only, matching what toHex, hex64 and hex32 write; an uppercase digit makes the
// whole text invalid.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Each pair gives one byte, high digit first: 4a becomes 4 * 16 + 10 = 74. An odd length or a bad
// digit yields nothing rather than a partial result.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int a = hexDigit(hex[i]), b = hexDigit(hex[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

std::optional<uint64_t> parseHex64(std::string_view hex) {
    if (hex.size() != 16) return std::nullopt;
    uint64_t v = 0;
    for (char c : hex) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    return v;
}

std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string hex32(uint32_t v) {
    char buf[11];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// ---- checksum ------------------------------------------------------------------------------

// FNV-1a over the values themselves, not the text, so what is checked is exactly what was loaded.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    }
    void u32(uint32_t v) {
        // Feeds the low byte first by shifting, so the result does not depend on the machine's
        // byte order: 258 goes in as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>(v >> (8 * i) & 0xFF);
            bytes(std::string_view(&c, 1));
        }
    }
    void text(std::string_view s) {
        // The length goes in first so neighbouring texts cannot run together: without it, "ab"
        // then "c" would hash like "a" then "bc".
        u32(static_cast<uint32_t>(s.size()));
        bytes(s);
    }
};

// Puts entries in key order, giving the checksum and the file text an order independent of how the
// map stores them. The pointers refer into the map, so it must not change while they are in use.
std::vector<const Store::Map::value_type*> sortedEntries(const Store::Map& values) {
    std::vector<const Store::Map::value_type*> sorted;
    sorted.reserve(values.size());
    for (const auto& e : values) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    return sorted;
}

// Covers the entry count, then each key and value in sorted order. A letter for the type precedes
// each value, so the int 1 and a float with the same bits are fed in differently. Saved files hold
// this result: changing the order, letters or widths makes them fail with a bad checksum.
uint64_t checksumOf(const std::vector<const Store::Map::value_type*>& sorted) {
    Fnv f;
    f.u32(static_cast<uint32_t>(sorted.size()));
    for (const auto* e : sorted) {
        f.text(e->first);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>) { f.bytes("i"); f.u32(static_cast<uint32_t>(v)); }
                else if constexpr (std::is_same_v<T, float>) { f.bytes("f"); f.u32(std::bit_cast<uint32_t>(v)); }
                else { f.bytes("s"); f.text(v); }
            },
            e->second);
    }
    return f.h;
}

// ---- file helpers --------------------------------------------------------------------------

std::string dumpString(std::string_view s) { return Json(std::string(s)).dump(); }

// Keys that are not UTF-8, or that start with NUL, are written as NUL followed by their hex.
std::string encodeKey(const std::string& key) {
    // Keys starting with NUL need the hex form because decodeKey takes a leading NUL as its
    // marker; an empty key uses it too, written as the marker alone.
    if (!key.empty() && key[0] != '\0' && validUtf8(key)) return dumpString(key);
    return dumpString(std::string(1, '\0') + toHex(key));
}

std::optional<std::string> decodeKey(const std::string& name) {
    if (name.empty() || name[0] != '\0') return name;
    return fromHex(std::string_view(name).substr(1));
}

std::string encodeValue(const Store::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) return "{\"int\": " + std::to_string(v) + "}";
            else if constexpr (std::is_same_v<T, float>) {
                // Finite floats as numbers (a double prints them exactly); the rest as their bits.
                if (std::isfinite(v)) return "{\"float\": " + Json(static_cast<double>(v)).dump() + "}";
                // JSON numbers cannot express infinity or NaN. Infinity is written as
                // "0x7f800000", and a NaN keeps its exact bits the same way.
                return "{\"float\": \"" + hex32(std::bit_cast<uint32_t>(v)) + "\"}";
            } else {
                if (validUtf8(v)) return "{\"string\": " + dumpString(v) + "}";
                return "{\"bytes\": \"" + toHex(v) + "\"}";
            }
        },
        value);
}

// Reverses encodeValue: the single member's name selects the type. Nothing is rounded or clamped,
// so an entry that does not fit makes parse reject the whole file.
std::optional<Store::Value> decodeValue(const Json& entry) {
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    const auto& tag = entry.begin().key();
    const Json& v = entry.begin().value();
    if (tag == "int") {
        // The library stores non-negative integers as unsigned, so the range is tested there
        // before any signed conversion: 3000000000 is refused instead of turning negative.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return Store::Value(std::in_place_type<int>, static_cast<int>(u));
        }
        if (!v.is_number_integer()) return std::nullopt;
        const auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return Store::Value(std::in_place_type<int>, static_cast<int>(i));
    }
    if (tag == "float") {
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s.size() != 10 || s[0] != '0' || s[1] != 'x') return std::nullopt;
            uint32_t bits = 0;
            for (size_t k = 2; k < s.size(); ++k) {
                const int d = hexDigit(s[k]);
                if (d < 0) return std::nullopt;
                bits = bits << 4 | static_cast<uint32_t>(d);
            }
            return Store::Value(std::in_place_type<float>, std::bit_cast<float>(bits));
        }
        if (!v.is_number()) return std::nullopt;
        const double d = v.is_number_float() ? v.get<double>()
                         : v.is_number_unsigned() ? static_cast<double>(v.get<uint64_t>())
                                                  : static_cast<double>(v.get<int64_t>());
        // Converting an out-of-range double to float is undefined, and an inexact one is not ours.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
        const float f = static_cast<float>(d);
        // The trip through float must give the same double: 0.5 passes, while 0.1 fails because
        // the nearest float is about 0.1000000015.
        if (static_cast<double>(f) != d) return std::nullopt;
        return Store::Value(std::in_place_type<float>, f);
    }
    if (tag == "string") {
        if (!v.is_string()) return std::nullopt;
        return Store::Value(std::in_place_type<std::string>, v.get<std::string>());
    }
    if (tag == "bytes") {
        if (!v.is_string()) return std::nullopt;
        auto bytes = fromHex(v.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return Store::Value(std::in_place_type<std::string>, std::move(*bytes));
    }
    return std::nullopt;
}

// Why a read gave nothing. Only damage sets a file aside; a file that cannot be read right now
// (permission, I/O error, no descriptors left, not a regular file) is left alone.
enum class ReadFail { none, missing, damaged, unavailable };

// values is set exactly when fail is none; otherwise why holds a short reason.
struct FileRead {
    std::optional<Store::Map> values;
    ReadFail fail = ReadFail::none;
    std::string why;
};

FileRead readOnce(const fs::path& path) {
    FileRead r;
    const auto unavailable = [&](std::string why) {
        r.fail = ReadFail::unavailable;
        r.why = std::move(why);
        return r;
    };
    // O_NONBLOCK so a FIFO does not hang the start; anything but a regular file is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            r.fail = ReadFail::missing;
            r.why = "missing";
            return r;
        }
        return unavailable(std::strerror(errno));
    }
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file examined is the one read.
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return unavailable(std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unavailable("not a regular file");
    }
    std::string text;
    // The size is only a hint for the allocation; the limit is enforced on the bytes read, since
    // the file can grow meanwhile.
    if (static_cast<uint64_t>(st.st_size) <= kMaxFileBytes) text.reserve(static_cast<size_t>(st.st_size));
    char buf[8192];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return unavailable(std::strerror(e));
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxFileBytes) {
            ::close(fd);
            r.fail = ReadFail::damaged;
            r.why = "too large";
            return r;
        }
    }
    ::close(fd);
    r.values = Store::parse(text, &r.why);
    if (!r.values) r.fail = ReadFail::damaged;
    return r;
}

// A read that fails for a passing reason is tried again before the file counts as unreadable.
FileRead readFile(const fs::path& path) {
    FileRead r = readOnce(path);
    // Sleeps 50 ms and then 100 ms, so a caller can be held up for 150 ms per file. Missing and
    // damaged files are not retried.
    for (int attempt = 1; attempt < 3 && r.fail == ReadFail::unavailable; ++attempt) {
        ::usleep(attempt * 50000);
        r = readOnce(path);
    }
    return r;
}

// Looks at the link itself, so a dangling symbolic link still counts as taken.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

void fsyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse this; the rename itself has happened
    ::close(fd);
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A free name next to path: "<path><tag><time>", with a counter when taken.
fs::path besideName(const fs::path& path, const char* tag) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path aside = path;
    aside += std::string(tag) + stamp;
    for (int n = 2; present(aside) && n < 1000; ++n) {
        aside = path;
        aside += std::string(tag) + stamp + "-" + std::to_string(n);
    }
    return aside;
}

// Moves an unreadable file out of the way so it is neither loaded again nor rotated into the
// backup. Returns the end of the report sentence.
std::string setAside(const fs::path& path) {
    const fs::path aside = besideName(path, ".corrupt-");
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return " and could not be set aside (" + ec.message() + ")";
    return " and was set aside as " + aside.filename().string();
}

bool isTempName(const std::string& name) {
    // Matches the prefix alone, because writeFile adds the process id and a counter after it.
    const std::string prefix = std::string(Store::kFileName) + ".tmp";
    return name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---- Store ---------------------------------------------------------------------------------

Store::~Store() {
    // Passes false so that a failed write logs nothing while static objects are being destroyed.
    // The write comes before unlock, so a held lock still covers it.
    flushNow(false);
    unlock();
}

Store& Store::instance() {
    static Store store;
    return store;
}

fs::path Store::filePath() const { return dir_ / kFileName; }
fs::path Store::backupPath() const { return dir_ / (std::string(kFileName) + ".bak"); }
fs::path Store::lockPath() const { return dir_ / (std::string(kFileName) + ".lock"); }

// Returns false only when the lock cannot be taken on an opened lock file. The lock is on a
// separate file because a save replaces the main file by rename, and a lock held on the old file
// would not carry over to the new one.
bool Store::lock() {
    lockFd_ = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lockFd_ < 0) return true;  // a folder we cannot write to; the first flush will say so
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
}

void Store::unlock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void Store::recoverTemporaryFiles() {
    // A flush killed between its two renames leaves no main file and a complete temporary one:
    // finish that save with the newest complete one. Other temporary files are unfinished writes.
    std::vector<fs::path> temps;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
        if (isTempName(it->path().filename().string()) && it->is_regular_file(ec)) temps.push_back(it->path());
    if (!present(filePath())) {
        std::optional<fs::path> best;
        fs::file_time_type bestTime{};
        for (const auto& t : temps) {
            // A full parse with checksum rejects half-written files, so only a complete save can
            // be promoted.
            if (!readFile(t).values) continue;
            const auto when = fs::last_write_time(t, ec);
            if (!best || when > bestTime) best = t, bestTime = when;
        }
        if (best && ::rename(best->c_str(), filePath().c_str()) == 0) fsyncDir(dir_);
    }
    for (const auto& t : temps) fs::remove(t, ec);
}

void Store::open(const fs::path& saveDir) {
    if (!dir_.empty()) close();
    // Values set while no folder was open are dropped here, not merged into the loaded save.
    values_.clear();
    dirty_ = failing_ = mainGood_ = backupWarned_ = false;
    notSaving_.clear();
    dirtySince_ = -1.0;
    dir_ = saveDir;

    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) Log::line("Save folder " + dir_.string() + " could not be created (" + ec.message() + ")");

    // One game per save folder: a second copy plays on without saving, and touches no file.
    const bool owner = lock();
    // A copy without the lock must skip this: the temporary files could be ones the other copy is
    // writing right now.
    if (owner) recoverTemporaryFiles();

    const fs::path main = filePath(), backup = backupPath();
    std::string report;
    bool unavailable = false;
    // Setting aside needs the lock, so a second copy reports the damage but leaves the file where
    // it is.
    const auto damaged = [&](const fs::path& p, const std::string& why) {
        return " could not be read (" + why + ")" + (owner ? setAside(p) : std::string());
    };
    FileRead m = readFile(main);
    if (m.values) {
        values_ = std::move(*m.values);
        mainGood_ = true;
    } else {
        if (m.fail == ReadFail::damaged) report = "Save file " + main.string() + damaged(main, m.why);
        if (m.fail == ReadFail::unavailable) {
            report = "Save file " + main.string() + " cannot be read now (" + m.why + ")";
            unavailable = true;
        }
        // The backup is consulted for a missing main file as well, because a write stopped between
        // its two renames can leave just that. When both are missing, report stays empty here and
        // a first start logs nothing about them.
        FileRead b = readFile(backup);
        if (b.values) {
            values_ = std::move(*b.values);
            report = (report.empty() ? "Save file " + main.string() + " is missing" : report) + "; loaded the backup copy";
            if (!unavailable) markDirty();  // put a main file back soon
        } else if (b.fail != ReadFail::missing) {
            report = (report.empty() ? "Save file " + main.string() + " is missing and its backup copy" : report + "; the backup copy");
            if (b.fail == ReadFail::unavailable) {
                report += " cannot be read now (" + b.why + ")";
                // Saving is turned off in this case too: the second write from now would rotate a
                // new main file over the unread backup.
                unavailable = true;
            } else {
                report += damaged(backup, b.why);
            }
            report += "; starting from defaults";
        } else if (!report.empty()) {
            report += "; no backup copy, starting from defaults";
        }
    }
    // Writing over a good save we merely failed to read would lose it: run without saving.
    if (!owner) {
        notSaving_ = "another copy of the game is using the save folder";
        report += (report.empty() ? "" : "; ") + notSaving_ + " " + dir_.string();
    } else if (unavailable) {
        notSaving_ = "the save file cannot be read now";
    }
    if (!notSaving_.empty()) {
        report += ": progress will not be saved this session";
        // Undoes the markDirty above, which ran before notSaving_ was set. From here markDirty
        // ignores changes.
        dirty_ = false;
    }
    if (!report.empty()) Log::line(report);
}

void Store::close() {
    // Written while the lock and dir_ are still in place; if the write fails, the values are
    // dropped all the same.
    flushNow(true);
    unlock();
    dir_.clear();
    values_.clear();
    dirty_ = failing_ = mainGood_ = backupWarned_ = false;
    notSaving_.clear();
    dirtySince_ = -1.0;
}

void Store::clearMemory() {
    if (values_.empty()) return;
    values_.clear();
    // The emptied map is itself a change, so the next flush replaces the save with one without
    // keys.
    markDirty();
}

int Store::getInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    // No conversion between types: a key holding a float or text gives def, as an absent key does.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Store::getFloat(std::string_view key, float def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    if (it != values_.end())
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(def);
}

bool Store::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

template <class T>
void Store::setNumber(std::string_view key, T value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(std::in_place_type<T>, value));
    } else if (T* held = std::get_if<T>(&it->second)) {
        // Compare bits: -0 must replace 0, and rewriting the same NaN is no change.
        if constexpr (std::is_same_v<T, float>) {
            if (std::bit_cast<uint32_t>(*held) == std::bit_cast<uint32_t>(value)) return;
        } else {
            if (*held == value) return;
        }
        *held = value;
    } else {
        it->second.template emplace<T>(value);  // a key changing type is a game bug; last write wins
    }
    markDirty();
}

void Store::setInt(std::string_view key, int value) { setNumber(key, value); }
void Store::setFloat(std::string_view key, float value) { setNumber(key, value); }

void Store::setString(std::string_view key, std::string_view value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(std::in_place_type<std::string>, value));
    } else if (std::string* held = std::get_if<std::string>(&it->second)) {
        if (*held == value) return;
        held->assign(value);
    } else {
        it->second.emplace<std::string>(value);
    }
    markDirty();
}

void Store::markDirty() {
    // The time is taken at the first unsaved change and not moved by later ones, so steady changes
    // cannot postpone the write. With a delay of 2, a change at 10.0 and another at 11.5, tick
    // writes at 12.0.
    if (dirty_ || !notSaving_.empty()) return;
    dirty_ = true;
    dirtySince_ = lastTick_;
}

void Store::tick(double realSeconds) {
    lastTick_ = realSeconds;
    if (!dirty_) return;
    // A negative start is no usable time, and a start later than now means the caller's clock went
    // back; the wait then begins again from this tick.
    if (dirtySince_ < 0.0 || realSeconds < dirtySince_) {
        dirtySince_ = realSeconds;
        return;
    }
    if (realSeconds - dirtySince_ < flushDelay_) return;
    if (!flushNow(true)) dirtySince_ = realSeconds;  // retry after another delay, not every frame
}

void Store::setFlushDelay(double realSeconds) {
    // Infinity and NaN are replaced by 2 seconds before clamp, which would let a NaN through.
    flushDelay_ = std::isfinite(realSeconds) ? std::clamp(realSeconds, 0.0, kMaxFlushDelay) : 2.0;
}

void Store::flush() { flushNow(true); }

// True also covers having nothing marked to write, which includes a session with saving turned
// off. With no folder open, changes stay dirty and the result is false.
bool Store::flushNow(bool report) {
    if (!dirty_) return true;
    if (dir_.empty()) return false;
    std::string error;
    if (writeFile(error)) {
        dirty_ = failing_ = false;
        dirtySince_ = -1.0;
        return true;
    }
    // failing_ keeps a lasting fault to one log line until a write succeeds.
    if (report && !failing_) Log::line("Save file " + filePath().string() + " could not be written (" + error + ")");
    failing_ = true;
    return false;
}

bool Store::writeFile(std::string& error) {
    std::string text;
    // The text is complete before a file is touched, so a failure here leaves the disk as it was.
    try {
        text = serialize(values_);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const fs::path main = filePath(), backup = backupPath();
    // A name of its own for each write, so nothing left at one name can block every later save.
    fs::path temp;
    int fd = -1;
    // O_EXCL refuses an existing name, so the counter moves on; another error, such as missing
    // rights, ends the loop at once.
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = dir_ / (std::string(kFileName) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++tempSeq_));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = errnoText("open");
        return false;
    }
    const auto fail = [&](std::string why) {
        error = std::move(why);
        ::unlink(temp.c_str());
        return false;
    };
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The error text is built before close, which may change errno.
            std::string why = errnoText("write");
            ::close(fd);
            return fail(why);
        }
        done += static_cast<size_t>(n);
    }
    // Data must reach the disk before any rename; otherwise a power loss could leave the main name
    // on an incomplete file after the good one had been moved.
    if (::fsync(fd) != 0) {
        std::string why = errnoText("fsync");
        ::close(fd);
        return fail(why);
    }
    if (::close(fd) != 0) return fail(errnoText("close"));
    // Only a file we loaded or wrote becomes the backup; a main file we could not read has been
    // set aside, or is replaced without touching the older good backup.
    if (mainGood_ && present(main) && ::rename(main.c_str(), backup.c_str()) != 0) {
        // Something that is not a save blocks the backup's name: move it aside, or else replace
        // the main file without a backup rather than not at all.
        std::string why = errnoText("rename to backup");
        const fs::path aside = besideName(backup, ".blocked-");
        // The second rename runs only if the first freed the name; if either fails, the rename
        // below replaces the main file directly.
        const bool moved = ::rename(backup.c_str(), aside.c_str()) == 0 && ::rename(main.c_str(), backup.c_str()) == 0;
        if (!backupWarned_) {
            Log::line("Save file backup " + backup.string() + " was in the way (" + why + "); " +
                      (moved ? "moved it aside as " + aside.filename().string() : "saving without a backup copy"));
            backupWarned_ = true;
        }
    }
    // Between the two renames the folder has no main file, but the backup and the finished
    // temporary file are both complete. If this one fails after the rotation, the previous save is
    // still there under the backup name.
    if (::rename(temp.c_str(), main.c_str()) != 0) return fail(errnoText("rename"));
    fsyncDir(dir_);
    mainGood_ = true;
    return true;
}

std::string Store::serialize(const Map& values) {
    const auto sorted = sortedEntries(values);
    std::string out = "{\n \"version\": " + std::to_string(kVersion) + ",\n \"checksum\": \"" +
                      hex64(checksumOf(sorted)) + "\",\n \"keys\": {";
    bool first = true;
    for (const auto* e : sorted) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += encodeKey(e->first);
        out += ": ";
        out += encodeValue(e->second);
    }
    out += sorted.empty() ? "}\n}\n" : "\n }\n}\n";
    return out;
}

// Accepts a file whole or not at all. why, if given, receives a short reason for the log.
std::optional<Store::Map> Store::parse(std::string_view text, std::string* why) {
    const auto fail = [&](const char* reason) -> std::optional<Map> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (text.empty()) return fail("empty");
    if (text.size() > kMaxFileBytes) return fail("too large");
    Json doc;
    try {
        doc = Json::parse(text.data(), text.data() + text.size());
    } catch (const Json::parse_error& e) {
        // The library counts bytes from 1, so an error at the end of a 10-byte text reports 11,
        // which marks the file as cut short.
        return fail(e.byte > text.size() ? "truncated" : "malformed");
    } catch (const std::exception&) {
        return fail("malformed");
    }
    if (!doc.is_object()) return fail("malformed");
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return fail("malformed");
    if (*version != kVersion) return fail("unknown version");
    const auto checksum = doc.find("checksum");
    if (checksum == doc.end() || !checksum->is_string()) return fail("malformed");
    const auto expected = parseHex64(checksum->get_ref<const std::string&>());
    const auto keys = doc.find("keys");
    if (!expected || keys == doc.end() || !keys->is_object()) return fail("malformed");

    Map values;
    values.reserve(keys->size());
    for (auto it = keys->begin(); it != keys->end(); ++it) {
        auto key = decodeKey(it.key());
        auto value = decodeValue(it.value());
        if (!key || !value) return fail("malformed");
        // Two names can decode to one key: "a" and NUL followed by 61 both give a. Such a file is
        // refused rather than letting one value win.
        if (!values.emplace(std::move(*key), std::move(*value)).second) return fail("malformed");
    }
    // Computed from the decoded values, so spacing and member order in the file do not matter;
    // keys, types and values do.
    if (checksumOf(sortedEntries(values)) != *expected) return fail("bad checksum");
    return values;
}

}  // namespace kerb
