#pragma once
// Props that score when the player's vehicle hits them: footballs, cards, bottles, boxes, pipes,
// targets and "vlc" props, recognised by tag. Each scores once (scoring untags it), is knocked
// loose (its body made dynamic) and flashes a popup for a second. Lives on the vehicle.
// A popup's "What" label, when it has one, names the prop that was hit ("BOTTLE!", "CRATE!").
#include <string>
#include <string_view>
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

    int carriedIn = 0;  ///< points this run started with, handed over by the scene before

    /// The next GetPoints to begin starts from `points` instead of 0: the tutorial's points go
    /// on into free roam rather than vanish with the scene change. Taken once.
    static void carryOver(int points) { carried_ = points > 0 ? points : 0; }

    static constexpr int kFootballPoints = 10;
    static constexpr int kPropPoints = 20;
    static constexpr double kPopupSeconds = 1.0;

    /// The words a popup's "What" label shows for a prop of `tag` (empty for an unknown tag).
    static const char* hitName(std::string_view tag);

    void onCreate() override;
    void onBegin() override;
    void onDestroy() override;
    void onZoneEnter(Collider& other) override;
    void onContact(const Collision& collision) override;

    static void describe(TypeBuilder<GetPoints>& t);

private:
    void scoreProp(Object& prop, const ObjectRef& popup, int points);
    void showPopup(const ObjectRef& popup, const Object& prop);
    void hitTarget(Object& prop);
    Routine off();
    static inline int carried_ = 0;
};

}  // namespace kerb
