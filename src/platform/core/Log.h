#pragma once
// The game's log. Every line is also kept in memory so that tests and the automation console can
// look for it, always as its plain text.
//
// Lines have a level. The game's own messages (the texts players, scripts and stored files rely
// on) are plain `Log::line` lines, written exactly as they stand. Engine diagnostics choose a
// level: debug lines are only echoed when asked for, warnings and errors are echoed with a
// "warning: " or "error: " prefix (the capture keeps the text alone).
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    /// Writes one plain line (Info; to stdout unless echo is off) and keeps it in the capture.
    static void line(std::string_view text) { write(LogLevel::Info, text); }
    static void debug(std::string_view text) { write(LogLevel::Debug, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);
    /// Lines written since the last clear().
    static const std::vector<std::string>& captured();
    static void clear();
    /// Whether lines are echoed to standard output (on by default).
    static void setEcho(bool echo);
    /// The lowest level echoed (Info by default; debug lines are still captured).
    static void setEchoLevel(LogLevel level);
    /// Total number of lines ever written; never reset, so readers can remember a position.
    static size_t total();
};

/// Shorthand used throughout the game for a diagnostic line.
inline void logLine(std::string_view text) { Log::line(text); }

}  // namespace kerb

/// An invariant whose breach would corrupt state: checked in debug and sanitizer builds (no
/// NDEBUG), where a breach logs the rule and stops the program at once; free in release builds.
#ifdef NDEBUG
#define KERB_INVARIANT(cond, rule) ((void)0)
#else
#define KERB_INVARIANT(cond, rule) \
    ((cond) ? (void)0 : ::kerb::detail::invariantFailed(#cond, rule, __FILE__, __LINE__))
namespace kerb::detail {
[[noreturn]] void invariantFailed(const char* cond, const char* rule, const char* file, int line);
}  // namespace kerb::detail
#endif
