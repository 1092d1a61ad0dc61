#include "platform/store/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace kerb {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A save is a few hundred bytes; anything far larger is not one of ours.
constexpr size_t kMaxFileBytes = 16u << 20;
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

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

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
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>(v >> (8 * i) & 0xFF);
            bytes(std::string_view(&c, 1));
        }
    }
    void text(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s);
    }
};

std::vector<const Store::Map::value_type*> sortedEntries(const Store::Map& values) {
    std::vector<const Store::Map::value_type*> sorted;
    sorted.reserve(values.size());
    for (const auto& e : values) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    return sorted;
}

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
                return "{\"float\": \"" + hex32(std::bit_cast<uint32_t>(v)) + "\"}";
            } else {
                if (validUtf8(v)) return "{\"string\": " + dumpString(v) + "}";
                return "{\"bytes\": \"" + toHex(v) + "\"}";
            }
        },
        value);
}

std::optional<Store::Value> decodeValue(const Json& entry) {
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    const auto& tag = entry.begin().key();
    const Json& v = entry.begin().value();
    if (tag == "int") {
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

std::optional<std::string> readText(const fs::path& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            why = "too large";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        why = "read error";
        return std::nullopt;
    }
    return text;
}

std::optional<Store::Map> loadFile(const fs::path& path, std::string& why) {
    auto text = readText(path, why);
    if (!text) return std::nullopt;
    return Store::parse(*text, &why);
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

void fsyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // some file systems refuse this; the rename itself has happened
    ::close(fd);
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Moves an unreadable file out of the way so it is neither loaded again nor rotated into the
// backup. Returns the end of the report sentence.
std::string setAside(const fs::path& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path aside = path;
    aside += std::string(".corrupt-") + stamp;
    for (int n = 2; present(aside) && n < 1000; ++n) {
        aside = path;
        aside += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return " and could not be set aside (" + ec.message() + ")";
    return " and was set aside as " + aside.filename().string();
}

}  // namespace

// ---- Store ---------------------------------------------------------------------------------

Store::~Store() { flushNow(false); }

Store& Store::instance() {
    static Store store;
    return store;
}

fs::path Store::filePath() const { return dir_ / kFileName; }
fs::path Store::backupPath() const { return dir_ / (std::string(kFileName) + ".bak"); }
fs::path Store::tempPath() const { return dir_ / (std::string(kFileName) + ".tmp"); }

void Store::open(const fs::path& saveDir) {
    if (!dir_.empty()) close();
    values_.clear();
    dirty_ = failing_ = mainGood_ = false;
    dirtySince_ = -1.0;
    dir_ = saveDir;

    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) Log::line("Save folder " + dir_.string() + " could not be created (" + ec.message() + ")");

    const fs::path main = filePath(), backup = backupPath(), temp = tempPath();
    std::string why;
    // A flush killed between its two renames leaves no main file and a complete temporary one:
    // finish that save. A temporary file next to a main file is an unfinished write; drop it.
    if (!present(main) && present(temp) && loadFile(temp, why)) {
        fs::rename(temp, main, ec);
        if (!ec) fsyncDir(dir_);
    }
    fs::remove(temp, ec);

    std::string report;
    if (present(main)) {
        if (auto loaded = loadFile(main, why)) {
            values_ = std::move(*loaded);
            mainGood_ = true;
            return;
        }
        report = "Save file " + main.string() + " could not be read (" + why + ")" + setAside(main);
    }
    if (!present(backup)) {
        if (!report.empty()) Log::line(report + "; no backup copy, starting from defaults");
        return;
    }
    if (auto loaded = loadFile(backup, why)) {
        values_ = std::move(*loaded);
        Log::line((report.empty() ? "Save file " + main.string() + " is missing" : report) +
                  "; loaded the backup copy");
        markDirty();  // put a main file back soon
        return;
    }
    report = (report.empty() ? "Save file " + main.string() + " is missing and its backup copy"
                             : report + "; the backup copy") +
             " could not be read (" + why + ")" + setAside(backup);
    Log::line(report + "; starting from defaults");
}

void Store::close() {
    flushNow(true);
    dir_.clear();
    values_.clear();
    dirty_ = failing_ = mainGood_ = false;
    dirtySince_ = -1.0;
}

void Store::clearMemory() {
    if (values_.empty()) return;
    values_.clear();
    markDirty();
}

int Store::getInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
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
    if (dirty_) return;
    dirty_ = true;
    dirtySince_ = lastTick_;
}

void Store::tick(double realSeconds) {
    lastTick_ = realSeconds;
    if (!dirty_) return;
    if (dirtySince_ < 0.0 || realSeconds < dirtySince_) {
        dirtySince_ = realSeconds;
        return;
    }
    if (realSeconds - dirtySince_ < flushDelay_) return;
    if (!flushNow(true)) dirtySince_ = realSeconds;  // retry after another delay, not every frame
}

void Store::flush() { flushNow(true); }

bool Store::flushNow(bool report) {
    if (!dirty_) return true;
    if (dir_.empty()) return false;
    std::string error;
    if (writeFile(error)) {
        dirty_ = failing_ = false;
        dirtySince_ = -1.0;
        return true;
    }
    if (report && !failing_) Log::line("Save file " + filePath().string() + " could not be written (" + error + ")");
    failing_ = true;
    return false;
}

bool Store::writeFile(std::string& error) {
    std::string text;
    try {
        text = serialize(values_);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const fs::path main = filePath(), temp = tempPath();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errnoText("open");
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = errnoText("write");
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = errnoText("fsync");
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = errnoText("close");
        return false;
    }
    // Only a file we loaded or wrote becomes the backup; a main file we could not read has been
    // set aside, or is replaced without touching the older good backup.
    if (mainGood_ && present(main) && ::rename(main.c_str(), backupPath().c_str()) != 0) {
        error = errnoText("rename to backup");
        return false;
    }
    if (::rename(temp.c_str(), main.c_str()) != 0) {
        error = errnoText("rename");
        return false;
    }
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
        if (!values.emplace(std::move(*key), std::move(*value)).second) return fail("malformed");
    }
    if (checksumOf(sortedEntries(values)) != *expected) return fail("bad checksum");
    return values;
}

}  // namespace kerb
