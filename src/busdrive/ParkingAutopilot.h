#pragma once
// What the autopilot knows of the bus levels: it presses the panels' buttons a player would
// press (the instructions, the objective's OK, a stop's door button), drives to the active bay
// and stops in it until it parks, then waits for the passenger and goes on to the next bay.
#include "platform/automation/Autopilot.h"

namespace kerb {

class ParkingAutopilot : public AutopilotGoals {
public:
    static ParkingAutopilot& instance();

    void beforeDrive() override;
    Object* target(const vec3& fromWS) override;
    bool stopAt(const Object& target) const override;
};

}  // namespace kerb
