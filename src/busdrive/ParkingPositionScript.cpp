/*
 * Carries a passenger bay from the bus's arrival to the passenger's. Zone events set
 * `isInParkingPosition`, `onFrame` fills the image and calls `ActivateParking` once, and the door
 * step starts the walk. The answer comes back through the class's static counter: when it reads 1,
 * `onFrame` calls `DriveBusAgain`. The base class holds this sequence; the subclasses decide how
 * the door opens and what follows the arrival.
 */
#include "busdrive/ParkingPositionScript.h"

#include "busdrive/BusObjects.h"
#include "busdrive/GameplayScript.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"
#include "platform/vehicles/WaypointMover.h"

namespace kerb {


void ParkingPositionScript::describe(TypeBuilder<ParkingPositionScript>& t) {
    describeBay(t);
    t.field("OpenGateButton", &ParkingPositionScript::OpenGateButton)
        .field("FinalPosition", &ParkingPositionScript::FinalPosition);
}

void FinalPositionScript::describe(TypeBuilder<FinalPositionScript>& t) {
    describeBay(t);
    t.field("Characters", &FinalPositionScript::Characters);
}

void PassengerBay::onBegin() {
    Buses.assign(kBusSlots, ObjectRef{});
    if (Object* cars = bus::carsParent()) {
        for (size_t k = 0; k < static_cast<size_t>(kBusSlots); ++k) Buses[k] = cars->child(k);
    } else {
        Log::line("bay " + object().path() + ": no active \"Cars\"; nothing will be parked");
    }
    // The counter is static and outlives a bay. Left at 1 by an earlier stop, it would make this
    // bay call `DriveBusAgain` on its first frame.
    passengerCount() = 0;
    isPassengerIsInTheBus = false;
    isInParkingPosition = false;
    isReadyTostartParking = false;
}

void PassengerBay::onZoneEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    isInParkingPosition = true;
    if (Image* img = parkingImage.get()) img->object().setActive(true);
}

void PassengerBay::onZoneExit(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    isInParkingPosition = false;
    if (Image* img = parkingImage.get()) {
        img->setFillAmount(0.f);
        img->object().setActive(false);
    }
}

void PassengerBay::onFrame() {
    if (isInParkingPosition) {
        Image* img = parkingImage.get();
        // A bay without an image counts as full and parks the bus on the first frame inside. The
        // branch that uses `img` is then not reached.
        const float fill = img ? img->fillAmount() : 1.f;
        if (fill < 1.f && !isReadyTostartParking) {
            img->setFillAmount(fill + Time::delta());
        } else if (!isReadyTostartParking) {
            ActivateParking();
        }
    }
    // Both overrides of `DriveBusAgain` set `isPassengerIsInTheBus` first, so the arrival is
    // handled once although the counter stays at 1.
    if (passengerCount() == 1 && !isPassengerIsInTheBus) DriveBusAgain();
}

void PassengerBay::freezeBuses(bool frozen) {
    for (const ObjectRef& b : Buses) bus::setFrozen(b.get(), frozen);
}

void PassengerBay::ActivateParking() {
    if (Image* img = parkingImage.get()) img->setFillAmount(0.f);
    // The fill has just gone back to 0 with the bus still inside; this flag keeps `onFrame` from
    // filling the image and parking again.
    isReadyTostartParking = true;
    const vec3 bay = object().position();
    const quat turn = object().rotation();
    for (const ObjectRef& b : Buses) {
        Object* car = b.get();
        if (!car) continue;
        // Only x and z come from the bay. A bus at height 1.2 parked in a bay at (10, 0, 40) ends
        // at (10, 1.2, 40).
        car->setPosition(vec3(bay.x, car->position().y, bay.z));
        car->setRotation(turn);
        bus::setFrozen(car, true);
    }
    bus::hide(MainCamera);
    bus::show(ParkingCamera);
    // The marker is found by its place and the arrow by its name, so the marker must stay the
    // bay's first child.
    if (Object* marker = object().child(0)) marker->setActive(false);
    if (Object* arrow = object().findChild("arrow")) arrow->setActive(false);
}

void PassengerBay::startPassengerWalk() {
    Object* chars = object().findChild("Characters");
    Object* passenger = chars ? chars->child(0) : nullptr;
    if (!passenger) {
        Log::line("bay " + object().path() + ": no passenger under \"Characters\"");
        return;
    }
    if (auto* mover = passenger->getComponent<WaypointMover>()) mover->setEnabled(true);
    if (auto* anim = passenger->getComponentInChildren<Animator>(true)) anim->setBool("walk", true);
}

void ParkingPositionScript::ActivateParking() {
    PassengerBay::ActivateParking();
    bus::show(OpenGateButton);
}

void ParkingPositionScript::DoorOpenButtonClicked() {
    startPassengerWalk();
    // With the button hidden a second press cannot restart the walk, and the autopilot, which
    // presses only a button that is shown, stops too.
    bus::hide(OpenGateButton);
}

void ParkingPositionScript::DriveBusAgain() {
    isPassengerIsInTheBus = true;
    // The bay goes with the bus still inside it: no exit will take its fill image off the screen.
    if (Image* img = parkingImage.get()) img->object().setActive(false);
    bus::show(MainCamera);
    bus::hide(ParkingCamera);
    freezeBuses(false);
    // From here on a reset brings the bus back to this stop, facing on along the road, at the
    // height it stood in the bay.
    vec3 stop = object().position();
    // The first active child of "Cars" gives the height; with none active the bay's own height
    // stays.
    if (const Object* cars = bus::carsParent())
        for (size_t k = 0; k < cars->childCount(); ++k)
            if (const Object* car = cars->child(k); car->activeInHierarchy()) {
                stop.y = car->position().y;
                break;
            }
    bus::setResetPoint(stop, object().rotation());
    bus::show(FinalPosition);
    // This comes last because the steps above still read the bay's position, rotation and
    // `FinalPosition`.
    world().destroy(&object());
}

void FinalPositionScript::ActivateParking() {
    PassengerBay::ActivateParking();
    // No button is involved here: the name must match the one `describeBay` registers.
    invoke("DoorOpenButtonClicked", kDoorDelay);
}

void FinalPositionScript::DoorOpenButtonClicked() {
    // `startPassengerWalk` does not use this field but looks up the bay's child named
    // "Characters", so both must be set up in the scene.
    bus::show(Characters);
    startPassengerWalk();
}

// Unlike a stop on the way, this leaves the buses frozen and the parking camera on, and the bay
// stays in place while the level completes.
void FinalPositionScript::DriveBusAgain() {
    isPassengerIsInTheBus = true;
    if (auto* hud = world().findComponent<GameplayScript>()) hud->ShowGameComplete();
}

}  // namespace kerb
