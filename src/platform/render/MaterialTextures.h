#pragma once
// Surface pictures made in code, by name: "road" (12 m across, 6 m along, with kerbs and lane
// markings), "asphalt", "facade" (one 4 m bay of one 3.5 m floor), "grass", "concrete",
// "paving", "clouds" and "vehicle" (one texel per part of a vehicle model, see VehicleCell).
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Textures.h"

namespace kerb {

/// The parts of a vehicle model, as cells of the "vehicle" picture. Paint takes the material's
/// colour; the others keep their own.
enum class VehicleCell { Paint, Glass, Trim, Chrome, Tyre, Lamp, Grille, Plate };
inline constexpr int kVehicleCellCount = 8;

/// Texture coordinates of a cell's centre in the "vehicle" picture.
vec2 vehicleCellUv(VehicleCell c);

/// A surface picture, or null for a name that is not one.
std::unique_ptr<TextureData> makeMaterialTexture(const std::string& name);

}  // namespace kerb
