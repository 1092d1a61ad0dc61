#include "look/VehicleModel.h"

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
    if (part != "body" && object().parent())
        if (const auto* body = object().parent()->getComponent<VehicleModel>()) name = body->style;
    BodyStyle s;
    if (!BodyStyle::named(name, s)) Log::line("VehicleModel on " + object().name() + ": no style '" + name + "', drawn as a hatch");
    const vec3 size = filter->size;
    if (part == "wheel") {
        filter->setMesh(makeVehicleWheel(size));
    } else if (part == "headlamps" || part == "taillamps") {
        filter->setMesh(makeVehicleLamps(s, size, part == "headlamps"));
    } else {
        if (part != "body") Log::line("VehicleModel on " + object().name() + ": no part '" + part + "', built as the body");
        WheelArches arches;
        arches.z = {frontAxle, rearAxle};
        arches.centreY = archHeight;
        arches.radius = archRadius;
        filter->setMesh(makeVehicleBody(s, size, arches));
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
    const bool bright = car && (car->brakeInput > 0.05f || car->throttleInput < -0.05f || car->handbrakeInput > 0.5f);
    if (shown_ == static_cast<int>(bright)) return;
    shown_ = bright;
    if (auto* r = lamps->getComponent<MeshRenderer>()) r->color = bright ? brakeColor : tailColor;
    for (LensFlare* f : lamps->getComponentsInChildren<LensFlare>()) f->setEnabled(bright);
}

void VehicleLights::describe(TypeBuilder<VehicleLights>& t) {
    t.field("tailLamps", &VehicleLights::tailLamps).field("tailColor", &VehicleLights::tailColor).field("brakeColor", &VehicleLights::brakeColor);
}

}  // namespace kerb
