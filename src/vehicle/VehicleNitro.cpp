/*
 * Runs a vehicle's nitro boost. The button methods only set NitroClicked and the afterburners; the
 * push follows in onFrame for Impulse mode or in onPhysicsStep for Acceleration mode, which also
 * drains the bar and widens the view. A pickup raises nitrobarimage in onZoneEnter, and onFrame
 * spends it as a refill.
 */
#include "vehicle/VehicleNitro.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "state/Keys.h"

namespace kerb {

void VehicleNitro::describe(TypeBuilder<VehicleNitro>& t) {
    t.field("mode", &VehicleNitro::mode)
        .field("value", &VehicleNitro::value)
        .field("maxVelocity", &VehicleNitro::maxVelocity)
        .field("startLook", &VehicleNitro::startLook)
        .field("EndLook", &VehicleNitro::EndLook)
        .field("NitroClicked", &VehicleNitro::NitroClicked)
        .field("nitrobar", &VehicleNitro::nitrobar)
        .field("nitrobarimage", &VehicleNitro::nitrobarimage)
        .field("Car1AfterBurner1", &VehicleNitro::Car1AfterBurner1)
        .field("Car1AfterBurner2", &VehicleNitro::Car1AfterBurner2)
        .field("m_rigidbody", &VehicleNitro::m_rigidbody)
        .field("isNitro", &VehicleNitro::isNitro)
        .field("Selectedmode", &VehicleNitro::Selectedmode)
        .method("NitroButtonClickedDown1", &VehicleNitro::NitroButtonClickedDown1)
        .method("NitroButtonClickedUp1", &VehicleNitro::NitroButtonClickedUp1);
}

// The second test caps the step and also pulls in a view that is already too wide: 75 with endLook
// 70 gives 70 at once.
float VehicleNitro::widenView(float fov, float endLook, float dt) {
    if (fov < endLook) fov += kWidenRate * dt;
    if (fov > endLook) fov = endLook;
    return fov;
}

// Leaves the view alone while boosting. Otherwise it stops exactly at startLook, and a view below
// it jumps up: 58 with startLook 60 gives 60.
float VehicleNitro::narrowView(float fov, float startLook, bool boosting, float dt) {
    if (fov > startLook && !boosting) fov -= kNarrowRate * dt;
    if (fov < startLook && !boosting) fov = startLook;
    return fov;
}

void VehicleNitro::setAfterBurners(bool on) {
    for (const ObjectRef& r : {Car1AfterBurner1, Car1AfterBurner2})
        if (Object* o = r.get()) o->setActive(on);
}

void VehicleNitro::NitroButtonClickedDown1() {
    NitroClicked = true;
    setAfterBurners(true);
}

void VehicleNitro::NitroButtonClickedUp1() {
    NitroClicked = false;
    setAfterBurners(false);
}

Object* VehicleNitro::hudNitroButton() {
    // Reached by name through the registry: the vehicle code does not depend on the career code.
    Component* hud = world().findComponentByType("HudCameraScript");
    if (!hud) hud = world().findComponentByType("GameplayScript");  // the bus levels
    // The button is read from a field found by name, so renaming nitrobutton in either controller
    // makes this return null.
    const FieldInfo* f = hud ? hud->type().field("nitrobutton") : nullptr;
    if (!f || !f->object) {
        // onFrame can ask on every frame while the bar is empty, so the warning is logged once.
        if (!warnedHud_) Log::line("VehicleNitro on " + object().path() + ": no career controller with a nitro button");
        warnedHud_ = true;
        return nullptr;
    }
    return f->object(hud->type().self(hud));
}

Image* VehicleNitro::bar() {
    Image* img = nitrobar.get();
    if (!img && !warnedBar_) {
        Log::line("VehicleNitro on " + object().path() + ": no nitro bar");
        warnedBar_ = true;
    }
    return img;
}

void VehicleNitro::onEnable() { m_rigidbody = object().getComponent<Rigidbody>(); }

void VehicleNitro::onBegin() {
    keys::SelectedMode.write(keys::SelectedMode.stunt);
    Selectedmode = keys::SelectedMode.read();
}

void VehicleNitro::onFrame() {
    Rigidbody* rb = m_rigidbody.get();
    // The speed is tested before the push, so the last push can carry the vehicle past
    // maxVelocity.
    if (mode == Mode::Impulse && NitroClicked && rb && glm::length(rb->velocity()) < maxVelocity)
        rb->addRelativeForce(vec3(0.f, 0.f, value), ForceMode::VelocityChange);

    Image* img = bar();
    if (!img) return;
    // Spends one pickup. With a full bar the flag stays up, and the refill comes once the bar
    // falls below 1.
    if (nitrobarimage && img->fillAmount() < 1.f) {
        img->setFillAmount(img->fillAmount() + kRefill);
        nitrobarimage = false;
    }
    // Comes after the refill, so a pickup taken on an empty bar counts before the boost is cut and
    // the button hidden.
    if (img->fillAmount() == 0.f && (Selectedmode == 1 || Selectedmode == 2)) {
        if (Object* button = hudNitroButton()) button->setActive(false);
        NitroButtonClickedUp1();
    }
}

void VehicleNitro::onPhysicsStep() {
    Camera* cam = Camera::main();
    if (mode == Mode::Acceleration) {
        Rigidbody* rb = m_rigidbody.get();
        if (!rb && NitroClicked && !warnedBody_) {
            Log::line("VehicleNitro on " + object().path() + ": no rigid body to push");
            warnedBody_ = true;
        }
        if (NitroClicked && rb && glm::length(rb->velocity()) < maxVelocity) {
            // Scaled by the step length, so one second of pushing costs kDrainPerSecond whatever
            // the step rate.
            if (Image* img = bar()) img->setFillAmount(img->fillAmount() - kDrainPerSecond * Time::fixedDelta());
            isNitro = true;
            rb->addRelativeForce(vec3(0.f, 0.f, value), ForceMode::Acceleration);
            if (cam) cam->fieldOfView = widenView(cam->fieldOfView, EndLook, Time::delta());
        } else if (!NitroClicked) {
            // Cleared on release only. At the speed limit with the button still held neither
            // branch runs: the drain stops and isNitro keeps its value, so the view stays wide.
            isNitro = false;
        }
    }
    // Runs in both modes. During a boost isNitro is already true here, so this does not undo the
    // widening just made.
    if (cam) cam->fieldOfView = narrowView(cam->fieldOfView, startLook, isNitro, Time::delta());
}

void VehicleNitro::onZoneEnter(Collider& other) {
    Object& pickup = other.object();
    if (!pickup.compareTag("nitro")) return;
    // Only requests the refill, which onFrame adds later. The bar and button are shown again
    // because an empty bar may have hidden the button.
    nitrobarimage = true;
    if (Image* img = bar()) img->setEnabled(true);
    if (Object* button = hudNitroButton()) button->setActive(true);
    if (auto* r = pickup.getComponent<MeshRenderer>()) r->setEnabled(false);
    pickup.setActive(false);
}

void VehicleNitro::onZoneExit(Collider& other) {
    Object& pickup = other.object();
    if (!pickup.compareTag("nitro")) return;
    // A consumed pickup is switched off, which the physics reports as leaving it: that is not
    // driving out of the zone and must not cancel the refill it has just granted.
    if (!pickup.activeInHierarchy()) return;
    // Reached when a pickup is left while still active: a refill not yet spent is withdrawn and
    // the pickup is switched off.
    nitrobarimage = false;
    pickup.setActive(false);
}

}  // namespace kerb
