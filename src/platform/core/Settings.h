#pragma once
// The settings file (config/settings.json): save folder, store addresses, service ids, ad
// availability, input mode. Values are read by dotted key ("links.store"); a missing or
// mistyped value yields the caller's default.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class Settings {
public:
    static Settings& get();
    /// Loads a settings file; false (and a log line) when it is missing or not valid JSON, in
    /// which case every read gives its default.
    bool load(const std::filesystem::path& file);
    /// Replaces the settings with JSON text (tests).
    bool loadText(std::string_view text);
    const std::filesystem::path& file() const { return file_; }

    std::string getString(std::string_view key, std::string_view def = {}) const;
    double getNumber(std::string_view key, double def = 0.0) const;
    /// Truncated toward zero; a number outside int's range gives def and one log line.
    int getInt(std::string_view key, int def = 0) const;
    bool getBool(std::string_view key, bool def = false) const;
    /// The keys directly below `key` (for lists of networks and the like).
    std::vector<std::string> keysUnder(std::string_view key) const;
    /// Sets a value in memory (console, tests); not written back to the file.
    void setString(std::string_view key, std::string_view value);
    void setNumber(std::string_view key, double value);
    void setBool(std::string_view key, bool value);

    /// A settings file is a few kilobytes; a larger one is refused unread.
    static constexpr uintmax_t kMaxFileBytes = 1u << 20;

    struct Impl;
    ~Settings();

private:
    Settings();
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
};

}  // namespace kerb
