/*
 * Runs a bay that parks the bus with no passenger to wait for. The zone events only raise or drop
 * `Isfinalparking` and switch the image; `onFrame` does the rest, with the image's fill amount as
 * its progress counter. Once the fill is 1, the parked steps repeat on each frame while the flag
 * stays up, and `ShowgameComplete` is scheduled once to pass the result to the HUD.
 */
#include "busdrive/Hotelfinallparking.h"

#include <fmt/format.h>

#include "busdrive/BusObjects.h"
#include "busdrive/GameplayScript.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "state/Keys.h"

namespace kerb {


void Hotelfinallparking::describe(TypeBuilder<Hotelfinallparking>& t) {
    t.field("parkingimage", &Hotelfinallparking::parkingimage)
        .field("Isfinalparking", &Hotelfinallparking::Isfinalparking)
        .field("car1", &Hotelfinallparking::car1)
        .field("car2", &Hotelfinallparking::car2)
        .field("car3", &Hotelfinallparking::car3)
        .field("car4", &Hotelfinallparking::car4)
        .field("car1com", &Hotelfinallparking::car1com)
        .field("car2com", &Hotelfinallparking::car2com)
        .field("car3com", &Hotelfinallparking::car3com)
        .field("car4com", &Hotelfinallparking::car4com)
        .method("ShowgameComplete", &Hotelfinallparking::ShowgameComplete);
}

void Hotelfinallparking::onZoneEnter(Collider& other) {
    // The tag is read from the first collider found under the entering object, which need not be
    // the one that entered.
    const Collider* first = other.object().getComponentInChildren<Collider>();
    if (!first || !first->object().compareTag("sitcar")) return;
    if (Image* img = parkingimage.get()) img->setEnabled(true);
    Isfinalparking = true;
}

void Hotelfinallparking::onZoneExit(Collider&) {
    Isfinalparking = false;
    if (Image* img = parkingimage.get()) {
        img->setFillAmount(0.f);
        img->setEnabled(false);
    }
}

void Hotelfinallparking::onFrame() {
    Image* img = parkingimage.get();
    if (!img) return;
    if (img->fillAmount() < 1.f && Isfinalparking) img->setFillAmount(img->fillAmount() + Time::delta());
    // A full image still passes this test after it is disabled below, so the turning goes on until
    // an exit sets the fill back to 0.
    if (!(img->fillAmount() == 1.f && Isfinalparking)) return;
    const int selected = keys::SelectedBus.read();
    const ObjectRef* cars[] = {&car1, &car2, &car3, &car4};
    const ObjectRef* coms[] = {&car1com, &car2com, &car3com, &car4com};
    // `SelectedBus` counts from 1 and the arrays from 0: 3 picks `car3` and `car3com`. A value
    // outside 1..4 is logged once, and the level still completes.
    if (selected >= 1 && selected <= 4) {
        bus::setFrozen(cars[selected - 1]->get(), true);
        if (Object* com = coms[selected - 1]->get()) {
            vec3 e = com->eulerAngles();
            // The step is per frame, not per second: 60 frames a second make 30 degrees a second.
            e.y += kTurnPerFrame;
            com->setEulerAngles(e);
        }
    } else if (!reportedBus_) {
        reportedBus_ = true;
        Log::line(fmt::format("SelectedBus {} is outside 1..4: the hotel bay freezes no bus", selected));
    }
    if (auto* hud = world().findComponent<GameplayScript>()) hud->HideGameButtons();
    if (auto* follow = world().findComponent<VehicleCameraController>()) follow->smoothFollow.followVelocity = false;
    img->setEnabled(false);
    if (Object* path = object().findChild("parking path")) path->setActive(false);
    // The flag is not cleared again, so neither the repeated frames nor a second filling schedules
    // another completion.
    if (!completionScheduled_) {
        completionScheduled_ = true;
        invoke("ShowgameComplete", kCompleteDelay);
    }
}

void Hotelfinallparking::ShowgameComplete() {
    if (auto* hud = world().findComponent<GameplayScript>()) hud->ShowGameComplete();
}

}  // namespace kerb
