/*
 * Keeps the data folder in one function-local static, built on first use, which setDataDir()
 * replaces for all later reads.
 */
#include "platform/core/Paths.h"

namespace kerb {
namespace {
std::filesystem::path& dir() {
#ifdef KERB_SOURCE_DIR
    static std::filesystem::path d = KERB_SOURCE_DIR;
#else
    static std::filesystem::path d = ".";
#endif
    return d;
}
}  // namespace

const std::filesystem::path& Paths::dataDir() { return dir(); }
void Paths::setDataDir(std::filesystem::path p) { dir() = std::move(p); }

}  // namespace kerb
