// Console command of the autopilot: `autopilot on|off`, and `autopilot status` for a look at
// what it is doing.
#include <fmt/format.h>
#include <string>
#include <vector>

#include "platform/automation/Autopilot.h"
#include "platform/automation/Console.h"
#include "platform/core/Object.h"
#include "platform/vehicles/VehicleController.h"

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
        // Where the vehicle is and how it moves, whether or not the autopilot drives it (QA
        // scripts that drive by keys read it too).
        const Autopilot::Status& s = ap.status();
        std::string vehicle = "no vehicle";
        if (const VehicleController* v = Autopilot::playerVehicle()) {
            const vec3 p = v->object().position();
            vehicle = fmt::format("vehicle at ({:.1f}, {:.1f}, {:.1f}) heading {:.0f} speed {:.1f}", p.x, p.y, p.z,
                                  v->object().eulerAngles().y, v->speed());
        }
        msg = fmt::format("autopilot = {} {}, target \"{}\", checkpoints {}, back-offs {}, resets {}, {:.1f} m/s planned, {}",
                          ap.on() ? "on" : "off", Autopilot::modeName(s.mode), s.target, s.checkpointsPassed,
                          s.backOffs, s.resets, s.targetSpeed, vehicle);
        return true;
    }
    msg = std::string("unknown argument '") + a[0] + "'; " + usage;
    return false;
}


}  // namespace

void registerAutopilotCommands(CommandTable& commands) {
    commands.add("autopilot", autopilotCommand);
}

}  // namespace kerb
