// Console command of the autopilot: `autopilot on|off`, and `autopilot status` for a look at
// what it is doing.
#include <fmt/format.h>
#include <string>
#include <vector>

#include "platform/automation/Autopilot.h"
#include "platform/automation/Console.h"

namespace kerb {

namespace {

bool autopilotCommand(Console&, const std::vector<std::string>& a, std::string& msg) {
    static const char* usage = "usage: autopilot on|off|status";
    if (a.size() != 1) return msg = usage, false;
    Autopilot& ap = Autopilot::get();
    if (a[0] == "on" || a[0] == "off") {
        ap.setOn(a[0] == "on");
        return true;
    }
    if (a[0] == "status") {
        const Autopilot::Status& s = ap.status();
        msg = fmt::format(
            "autopilot = {} {}, target \"{}\", checkpoints {}, back-offs {}, resets {}, {:.1f} m/s planned, at ({:.1f}, "
            "{:.1f}, {:.1f})",
            ap.on() ? "on" : "off", Autopilot::modeName(s.mode), s.target, s.checkpointsPassed, s.backOffs, s.resets,
            s.targetSpeed, s.position.x, s.position.y, s.position.z);
        return true;
    }
    msg = std::string("unknown argument '") + a[0] + "'; " + usage;
    return false;
}

const bool kRegistered = [] {
    Console::registerCommand("autopilot", autopilotCommand);
    return true;
}();

}  // namespace

}  // namespace kerb
