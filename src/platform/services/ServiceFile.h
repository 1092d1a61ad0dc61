#pragma once
// State files of the service stand-ins, kept in the save folder next to the store's file.
// Private to platform/services: the only header here that pulls in the JSON library.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kerb::services {

/// The save folder the store has open; empty while it is closed (state then lives in memory).
std::filesystem::path saveFolder();

/// Reads a JSON state file. Nothing when the file is missing; a file that cannot be read or is
/// not a JSON object is set aside as "<name>.corrupt", reported in one log line, and also
/// yields nothing, so the service starts empty instead of from garbage.
std::optional<nlohmann::json> readStateFile(const std::filesystem::path& file);

/// Replaces `file` atomically: temporary file, fsync, rename, fsync of the folder. A failure is
/// logged (once per file until a write succeeds again) and leaves the previous file in place.
bool writeStateFile(const std::filesystem::path& file, const nlohmann::json& doc);

/// Seconds since the Unix epoch, wall clock (notifications and scores outlive a run).
long long unixNow();

}  // namespace kerb::services
