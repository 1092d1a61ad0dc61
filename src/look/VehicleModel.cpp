/*
 * Gives vehicle parts their meshes and switches the tail lamps. VehicleModel does its work once,
 * in onCreate: it settles a style name, looks the style up, then asks for a shared mesh under a
 * text key, with a builder for that shape. VehicleLights works each frame from the controller's
 * inputs and touches the lamps only when their state changes.
 */
#include "look/VehicleModel.h"

#include <cmath>

#include <fmt/format.h>

#include "look/VehicleShapes.h"
#include "platform/core/Log.h"
#include "platform/core/Mesh.h"
#include "platform/core/Object.h"
#include "platform/render/LensFlare.h"
#include "platform/render/MeshRenderer.h"
#include "platform/vehicles/VehicleController.h"

namespace kerb {

void VehicleModel::onCreate() {
    MeshFilter* filter = object().getComponent<MeshFilter>();
    if (!filter) {
        Log::line("VehicleModel on " + object().name() + ": no MeshFilter to build into");
        return;
    }
    // Lamps sit on a body: they take its style, so a vehicle names its style once.
    std::string name = style;
    // Only the direct parent is asked, and a body keeps its own style even when it has a parent.
    if (part != "body" && object().parent())
        if (const auto* body = object().parent()->getComponent<VehicleModel>()) name = body->style;
    if (name == "any") {
        // Traffic: one of the styles by where the car stands, so a street shows a mix and a run
        // repeats.
        static const char* const kAny[] = {"hatch", "sedan", "pickup", "coupe", "suv", "wagon"};
        const vec3 p = glm::clamp(glm::round(object().position()), vec3(-1e6f), vec3(1e6f));  // NaN clamps too
        // The clamp keeps values within int32_t, and the signed step matters because casting a
        // negative float straight to unsigned is undefined.
        auto cell = [](float v) { return std::isfinite(v) ? static_cast<uint32_t>(static_cast<int32_t>(v)) : 0u; };
        // Unsigned products wrap, so large positions are fine. A car at x 1.2, z 0.3 rounds to 1
        // and 0, giving 73856093; the remainder by 6 is 5, a wagon.
        const uint32_t h = cell(p.x) * 73856093u ^ cell(p.z) * 19349663u;
        name = kAny[h % 6];
    }
    BodyStyle s;
    if (!BodyStyle::named(name, s)) {
        Log::line("VehicleModel on " + object().name() + ": no style '" + name + "', drawn as a hatch");
        // The name goes into the mesh keys below, so unknown styles share the hatch's entries.
        name = "hatch";
    }
    // Parts made alike share one mesh (the traffic's wheels and bodies); a dent copies it first.
    const vec3 size = filter->size;
    // A key must hold every value its builder uses, or parts of different shape would get the same
    // mesh. Wheels depend on size alone, so their key leaves the style out.
    const std::string sized = fmt::format("{}|{}|{}", size.x, size.y, size.z);
    if (part == "wheel") {
        filter->setSharedMesh(sharedMesh("wheel|" + sized, [&] { return makeVehicleWheel(size); }));
    } else if (part == "headlamps" || part == "taillamps") {
        const bool front = part == "headlamps";
        filter->setSharedMesh(sharedMesh(fmt::format("lamps|{}|{}|{}", name, front, sized),
                                         [&] { return makeVehicleLamps(s, size, front); }));
    } else {
        if (part != "body") Log::line("VehicleModel on " + object().name() + ": no part '" + part + "', built as the body");
        WheelArches arches;
        arches.z = {frontAxle, rearAxle};
        arches.centreY = archHeight;
        arches.radius = archRadius;
        // The arch values shape the body, so they are in the key too: two sedans of one size with
        // different axles get separate meshes.
        filter->setSharedMesh(sharedMesh(fmt::format("body|{}|{}|{}|{}|{}|{}", name, sized, frontAxle, rearAxle, archHeight, archRadius),
                                         [&] { return makeVehicleBody(s, size, arches); }));
    }
}

void VehicleModel::describe(TypeBuilder<VehicleModel>& t) {
    t.field("part", &VehicleModel::part)
        .field("style", &VehicleModel::style)
        .field("frontAxle", &VehicleModel::frontAxle)
        .field("rearAxle", &VehicleModel::rearAxle)
        .field("archHeight", &VehicleModel::archHeight)
        .field("archRadius", &VehicleModel::archRadius);
}

void VehicleLights::onFrame() {
    Object* lamps = tailLamps.get();
    if (!lamps) return;
    const VehicleController* car = object().getComponent<VehicleController>();
    // Small inputs are ignored: a brake input of 0.03 stays dim, while a throttle of -0.2 lights
    // the lamps. Without a controller they stay dim.
    const bool bright = car && (car->brakeInput > 0.05f || car->throttleInput < -0.05f || car->handbrakeInput > 0.5f);
    // Skips the renderer and flare lookups on frames where nothing changed.
    if (shown_ == static_cast<int>(bright)) return;
    shown_ = bright;
    if (auto* r = lamps->getComponent<MeshRenderer>()) r->color = bright ? brakeColor : tailColor;
    for (LensFlare* f : lamps->getComponentsInChildren<LensFlare>()) f->setEnabled(bright);
}

void VehicleLights::describe(TypeBuilder<VehicleLights>& t) {
    t.field("tailLamps", &VehicleLights::tailLamps).field("tailColor", &VehicleLights::tailColor).field("brakeColor", &VehicleLights::brakeColor);
}

}  // namespace kerb
