#pragma once
// Props that score when the player's vehicle hits them: footballs, cards, bottles, boxes, pipes,
// targets and "vlc" props, recognised by tag. Each scores once (scoring untags it), is knocked
// loose (its body made dynamic) and flashes a popup for a second. Lives on the vehicle.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class GetPoints : public Component {
public:
    int score = 0;  ///< points collected in this scene run
    /// The component created last; cleared when it goes away.
    static inline Ref<GetPoints> instance;
    ObjectRef foot;  ///< popup for footballs and cards
    ObjectRef tri;   ///< popup for bottles, boxes, targets and pipes
    ObjectRef vlc;   ///< popup for "vlc" props
    ObjectRef targetEffect;  ///< the effect moved to a hit target; a copy of it stays there
    std::string targetEffectPrefab;  ///< prefab the copy is built from (the template's own prefab)
    std::vector<ObjectRef> footballs;  ///< every "cards" object, collected at onBegin

    static constexpr int kFootballPoints = 10;
    static constexpr int kPropPoints = 20;
    static constexpr double kPopupSeconds = 1.0;

    void onCreate() override;
    void onBegin() override;
    void onDestroy() override;
    void onZoneEnter(Collider& other) override;
    void onContact(const Collision& collision) override;

    static void describe(TypeBuilder<GetPoints>& t);

private:
    void scoreProp(Object& prop, const ObjectRef& popup, int points);
    void hitTarget(Object& prop);
    Routine off();
};

}  // namespace kerb
