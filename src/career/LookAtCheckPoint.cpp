/*
 * Moves a career route forward as the vehicle enters trigger zones. onBegin stores the level
 * number, which onZoneEnter uses to look up the route in the running HudCameraScript, while count
 * is the index of the checkpoint expected next. An accepted checkpoint pays bonus time into that
 * HUD's clock and becomes the new reset pose. A crash zone writes the outcome keys and then loads
 * the result scene.
 */
#include "career/LookAtCheckPoint.h"

#include "career/HudCameraScript.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "menus/SceneNames.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb {

void LookAtCheckPoint::describe(TypeBuilder<LookAtCheckPoint>& t) {
    t.field("levelPrefs", &LookAtCheckPoint::levelPrefs).field("count", &LookAtCheckPoint::count);
}

void LookAtCheckPoint::onBegin() {
    Time::setTimeScale(1.f);
    levelPrefs = keys::Level.read();
    if (auto* v = object().getComponent<VehicleController>()) v->setResetPose(object().position(), object().eulerAngles().y);
}

void LookAtCheckPoint::onZoneEnter(Collider& other) {
    Object& zone = other.object();
    if (zone.compareTag("CheckPoint")) {
        HudCameraScript* hud = HudCameraScript::instance.get();
        const LevelInfo* level = nullptr;
        // Level numbers are 1-based, so level 3 reads levels[2]; a stored 0 or a number past the
        // list leaves level null.
        if (hud && levelPrefs >= 1 && levelPrefs <= static_cast<int>(hud->levels.size()))
            level = &hud->levels[levelPrefs - 1];
        // Past the last checkpoint the end point is showing and there is nothing left to
        // reveal: a stray checkpoint volume then counts for nothing.
        const bool routeOpen = level && count < static_cast<int>(level->checkPoints.size());
        if (!routeOpen) {
            if (!level) Log::line("checkpoint ignored: no career route for level " + std::to_string(levelPrefs));
        } else {
            zone.setActive(false);
            Log::line("is triggerd");
            ++count;
            hud->mytime += HudCameraScript::kCheckpointBonus;
            if (auto* v = object().getComponent<VehicleController>())
                v->setResetPose(zone.position() + vec3(0.f, kRideHeight, 0.f), zone.eulerAngles().y);
            // count has already moved on: with 3 checkpoints, the first pass makes it 1 and
            // reveals checkPoints[1], and the third makes it 3 and reveals EndPoint instead of
            // indexing past the list.
            const ObjectRef& next =
                count == static_cast<int>(level->checkPoints.size()) ? level->EndPoint : level->checkPoints[count];
            if (Object* o = next.get()) o->setActive(true);
        }
    }
    if (zone.compareTag("GameOver")) {
        Log::line("okie");
        keys::Earning.write(0);
        keys::Time.write(0);
        keys::GameOver.write(keys::GameOverKey::crash);
        keys::CrashReason.write(keys::CrashReasonKey::crashed);
        keys::PlayedScene.write(scenes::GamePlay);
        SceneManager::get().loadScene(scenes::GameOver);
    }
}

}  // namespace kerb
