#pragma once
// Where the game's data lives: scenes/, assets/ and config/ below one folder.
#include <filesystem>

namespace kerb {

class Paths {
public:
    /// The data folder; found at start-up (next to the program, or the source tree).
    static const std::filesystem::path& dataDir();
    static void setDataDir(std::filesystem::path p);
    static std::filesystem::path scenesDir() { return dataDir() / "scenes"; }
    static std::filesystem::path assetsDir() { return dataDir() / "assets"; }
    static std::filesystem::path configDir() { return dataDir() / "config"; }
};

}  // namespace kerb
