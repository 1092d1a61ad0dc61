#pragma once
// The game's log: plain lines with no level or format. Every line is also kept in memory so that
// tests and the automation console can look for it.
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class Log {
public:
    /// Writes one line (to stdout unless echo is off) and keeps it in the capture.
    static void line(std::string_view text);
    /// Lines written since the last clear().
    static const std::vector<std::string>& captured();
    static void clear();
    /// Whether lines are echoed to standard output (on by default).
    static void setEcho(bool echo);
    /// Total number of lines ever written; never reset, so readers can remember a position.
    static size_t total();
};

/// Shorthand used throughout the game for a diagnostic line.
inline void logLine(std::string_view text) { Log::line(text); }

}  // namespace kerb
