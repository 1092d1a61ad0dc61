#include "platform/core/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

extern char** environ;

namespace kerb {

bool Application::isSafeHttpsUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme) return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch >= 0x7f || ch == '"' || ch == '\'' || ch == '`' || ch == '\\') return false;
    const std::string_view host = url.substr(scheme.size(), url.find('/', scheme.size()) - scheme.size());
    return !host.empty() && host.front() != '-';
}

bool Application::openLink(std::string_view settingsKey) {
    const std::string url = Settings::get().getString(settingsKey);
    if (!isSafeHttpsUrl(url)) {
        Log::line("link not opened: setting " + std::string(settingsKey) + " is not an https address");
        return false;
    }
    opened_.push_back(url);
    if (!window_) {
        Log::line("open link: " + url);
        return true;
    }
    // No shell: the address is one argument of the opener, whatever it contains.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Log::line("link not opened: no xdg-open on this system");
        unopened_ = url;
        return false;
    }
    // The opener returns at once; reap it so it leaves no zombie.
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // xdg-open exists but found nothing to open the address with.
        Log::line("link not opened: the opener failed for " + url);
        unopened_ = url;
        return false;
    }
    return true;
}

}  // namespace kerb
