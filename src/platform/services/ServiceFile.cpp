/*
 * Loads and saves small JSON state files for the services, and supplies the save folder path and
 * the wall-clock time. Reading yields an object or nothing; a file found unusable is renamed out
 * of the way, so a later save does not overwrite it. Writing goes through a temporary file that
 * replaces the real one only after its data has been flushed to disk. A shared set of failing
 * paths limits repeated log lines.
 */
#include "platform/services/ServiceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/store/Store.h"

namespace kerb::services {
namespace fs = std::filesystem;

namespace {
// A state file of ours is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxBytes = 4u << 20;

std::set<std::string>& failingFiles() {
    static std::set<std::string> s;
    return s;
}

// Uses one fixed name, so a newer corrupt copy replaces an earlier one.
void setAside(const fs::path& file, const std::string& why) {
    fs::path aside = file;
    aside += ".corrupt";
    std::error_code ec;
    fs::rename(file, aside, ec);
    Log::line("Service file " + file.string() + " could not be read (" + why + ")" +
              (ec ? " and could not be set aside" : " and was set aside as " + aside.filename().string()) +
              "; starting empty");
}
}  // namespace

fs::path saveFolder() { return Store::instance().saveDir(); }

std::optional<nlohmann::json> readStateFile(const fs::path& file) {
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxBytes) {
        setAside(file, ec ? ec.message() : "too large");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        setAside(file, std::strerror(errno));
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns off exceptions: bad input comes back as a discarded value, tested
    // next.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        setAside(file, "malformed");
        return std::nullopt;
    }
    return doc;
}

bool writeStateFile(const fs::path& file, const nlohmann::json& doc) {
    if (file.empty()) return false;
    const std::string text = doc.dump(1) + "\n";
    fs::path temp = file;
    temp += ".tmp";
    std::string error;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("open: ") + std::strerror(errno);
    } else {
        size_t done = 0;
        // A write may take fewer bytes than asked, so done marks where the next one starts; an
        // interrupted call is repeated.
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::string("write: ") + std::strerror(errno);
                break;
            }
            done += static_cast<size_t>(n);
        }
        // Flushing comes before the rename: otherwise a power loss could leave the real name
        // pointing at missing data.
        if (error.empty() && ::fsync(fd) != 0) error = std::string("fsync: ") + std::strerror(errno);
        // Closes even after an earlier error, and keeps that first error for the log.
        if (::close(fd) != 0 && error.empty()) error = std::string("close: ") + std::strerror(errno);
        if (error.empty() && ::rename(temp.c_str(), file.c_str()) != 0)
            error = std::string("rename: ") + std::strerror(errno);
    }
    auto& failing = failingFiles();
    if (!error.empty()) {
        std::error_code ec;
        fs::remove(temp, ec);
        // insert reports true only for a path not yet in the set, so a repeated failure stays
        // quiet until a success erases it.
        if (failing.insert(file.string()).second)
            Log::line("Service file " + file.string() + " could not be written (" + error + ")");
        return false;
    }
    failing.erase(file.string());
    const int dfd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

long long unixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kerb::services
