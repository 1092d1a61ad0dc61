#include "platform/core/Log.h"

#include <cstdio>

namespace kerb {
namespace {
struct LogState {
    std::vector<std::string> lines;
    bool echo = true;
    size_t total = 0;
};
LogState& state() {
    static LogState s;
    return s;
}
// The capture is for tests and scripts; cap it so a long windowed session cannot grow it forever.
constexpr size_t kMaxCaptured = 100000;
}  // namespace

void Log::line(std::string_view text) {
    auto& s = state();
    if (s.echo) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (s.lines.size() >= kMaxCaptured) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxCaptured / 2);
    s.lines.emplace_back(text);
    ++s.total;
}
const std::vector<std::string>& Log::captured() { return state().lines; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }
size_t Log::total() { return state().total; }

}  // namespace kerb
