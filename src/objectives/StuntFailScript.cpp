/*
 * Turns the first contact with a "Fail" zone into one delayed call to the career HUD.
 */
#include "objectives/StuntFailScript.h"

#include "career/HudCameraScript.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "state/Keys.h"

namespace kerb {

void StuntFailScript::describe(TypeBuilder<StuntFailScript>& t) {
    t.field("isgamefail", &StuntFailScript::isgamefail).method("Gameovershow", &StuntFailScript::Gameovershow);
}

void StuntFailScript::onBegin() { isgamefail = false; }

void StuntFailScript::onZoneEnter(Collider& other) {
    // The flag lets only the first fail zone count; further zones touched during the wait neither
    // rewrite the crash reason nor schedule a second failure.
    if (!other.object().compareTag("Fail") || isgamefail) return;
    Log::line("coming here");
    keys::CrashReason.write(keys::CrashReasonKey::fellOff);
    Time::setTimeScale(1.f);
    // The string matches the name registered in describe(), so rename both together.
    invoke("Gameovershow", 1.0);
    isgamefail = true;
}

void StuntFailScript::Gameovershow() {
    if (HudCameraScript* hud = HudCameraScript::instance.get()) hud->LevelFailed();
    else Log::line("fail zone: no career controller in this scene");
}

}  // namespace kerb
