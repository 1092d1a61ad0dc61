// Console commands of the service stand-ins:
//   ads NETWORK interstitial|banner|rewarded on|off   whether that network has that kind loaded
//   ads finish                                        the full-screen ad runs to its end now
//   ads skip                                          the full-screen ad is closed early
//   ads cap SECONDS                                   interstitial frequency cap (0: none)
#include <string>
#include <vector>

#include "platform/automation/Console.h"
#include "platform/services/AdMediation.h"

namespace kerb {
namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

bool adsCommand(Console&, const std::vector<std::string>& args, std::string& message) {
    AdMediation& layer = AdMediation::instance();
    const std::string usage = "usage: ads NETWORK interstitial|banner|rewarded on|off | ads finish | ads skip | ads cap SECONDS";
    if (args.size() == 1 && (args[0] == "finish" || args[0] == "skip")) {
        if (!layer.isShowing()) {
            message = "ads " + args[0] + ": no ad is showing";
            return false;
        }
        if (args[0] == "finish") layer.finishFullScreen();
        else layer.closeFullScreen();
        return true;
    }
    if (args.size() == 2 && args[0] == "cap") {
        char* end = nullptr;
        const float v = std::strtof(args[1].c_str(), &end);
        if (args[1].empty() || !end || *end || !(v >= 0.f) || v > 86400.f) return message = "usage: ads cap SECONDS (0 to 86400)", false;
        layer.setInterstitialCap(v);
        return true;
    }
    if (args.size() != 3) {
        message = usage;
        return false;
    }
    if (!layer.network(args[0])) {
        message = "unknown ad network '" + args[0] + "' (networks: " + joined(layer.networkNames()) + ")";
        return false;
    }
    const auto kind = adKindFromName(args[1]);
    if (!kind) {
        message = "unknown ad kind '" + args[1] + "' (interstitial, banner or rewarded)";
        return false;
    }
    if (args[2] != "on" && args[2] != "off") {
        message = "expected on or off, got '" + args[2] + "'";
        return false;
    }
    return layer.setAvailable(args[0], *kind, args[2] == "on");
}

}  // namespace

void registerServicesCommands(CommandTable& commands) {
    commands.add("ads", adsCommand);
}
}  // namespace kerb
