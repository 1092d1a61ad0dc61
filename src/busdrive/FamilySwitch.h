#pragma once
// "GamePlay" is shared by the two families of screens. The scene catalogue names the family of
// each menu scene ("main" or "city"); a scene without one, like "GamePlay", keeps the family of
// the scene before it (so a restart or the next level stays in its family). This component,
// the scene's first object, switches on the objects of the family that loaded the scene and
// switches off the other family's before any of them is created.
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

namespace family {
inline constexpr std::string_view main = "main";
inline constexpr std::string_view city = "city";
/// Whether the scenes now running belong to the bus family.
bool cityActive();
}  // namespace family

class FamilySwitch : public Component {
public:
    std::vector<ObjectRef> mainFlow;
    std::vector<ObjectRef> city;

    void onCreate() override;

    static void describe(TypeBuilder<FamilySwitch>& t);
};

}  // namespace kerb
