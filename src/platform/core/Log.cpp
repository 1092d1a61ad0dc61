/*
 * Echoes a line to stdout when its level passes, then stores the bare text whether or not it was
 * echoed. The static calls share one state, built on first use. A broken invariant bypasses all
 * this and goes to stderr before the abort.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace kerb {
namespace {
struct LogState {
    std::vector<std::string> lines;
    bool echo = true;
    LogLevel echoLevel = LogLevel::Info;
    size_t total = 0;
};
LogState& state() {
    static LogState s;
    return s;
}
// The capture is for tests and scripts; cap it so a long windowed session cannot grow it forever.
constexpr size_t kMaxCaptured = 100000;
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    if (s.echo && level >= s.echoLevel) {
        if (level == LogLevel::Warning) std::fputs("warning: ", stdout);
        if (level == LogLevel::Error) std::fputs("error: ", stdout);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // At 100000 lines the oldest 50000 go in one block, so the costly shift is not paid on every
    // write. Indexes into captured() move then, while total keeps counting.
    if (s.lines.size() >= kMaxCaptured) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxCaptured / 2);
    s.lines.emplace_back(text);
    ++s.total;
}
const std::vector<std::string>& Log::captured() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }
void Log::setEchoLevel(LogLevel level) { state().echoLevel = level; }
size_t Log::total() { return state().total; }

#ifndef NDEBUG
namespace detail {
void invariantFailed(const char* cond, const char* rule, const char* file, int line) {
    std::fprintf(stderr, "invariant broken at %s:%d: %s (%s)\n", file, line, rule, cond);
    std::fflush(stderr);
    std::abort();
}
}  // namespace detail
#endif

}  // namespace kerb
