/*
 * Ends a stunt run at the first "Finish" zone: onZoneEnter does the visible part at once and
 * schedules GameComplete, which reports the result. The HUD, camera, input and child object are
 * each looked up and tested for null, so a scene lacking one still gets the other steps.
 */
#include "objectives/StuntFinalPosition.h"

#include "career/HudCameraScript.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb {

void StuntFinalPosition::describe(TypeBuilder<StuntFinalPosition>& t) {
    t.field("car", &StuntFinalPosition::car).method("GameComplete", &StuntFinalPosition::GameComplete);
}

void StuntFinalPosition::onBegin() {
    // The flag is shared by all instances and outlives them, so it must be cleared here or the
    // next run could not finish.
    isOver = false;
    car = object().getComponent<Rigidbody>();
    if (Rigidbody* rb = car.get()) rb->setKinematic(false);
}

void StuntFinalPosition::onZoneEnter(Collider& other) {
    if (!other.object().compareTag("Finish") || isOver) return;
    if (HudCameraScript* hud = HudCameraScript::instance.get()) hud->ShowFinish();
    if (Camera* cam = Camera::main())
        if (auto* follow = cam->object().getComponent<VehicleCameraController>()) follow->setTarget(nullptr);
    isOver = true;
    if (auto* input = world().findComponent<VehicleStandardInput>()) input->SetSteerInput(-1.f);
    // A kinematic body is no longer moved by forces, which holds the vehicle still; onBegin()
    // undoes this.
    if (Rigidbody* rb = car.get()) rb->setKinematic(true);
    if (Object* first = object().child(0)) first->setActive(true);
    invoke("GameComplete", 4.0);
}

void StuntFinalPosition::GameComplete() {
    if (HudCameraScript* hud = HudCameraScript::instance.get()) hud->LevelComplete();
    else Log::line("finish zone: no career controller in this scene");
}

}  // namespace kerb
