#pragma once
// The level list of the bus menus: unlocks the buttons up to "totalLevels", makes the highest
// unlocked level the one to play, and on a tap stores the level and goes on to the bus
// showroom. Every button is authored locked (lock overlay as its first child, not interactable):
// that is the only gate, so a tap itself tests nothing. A tap on a locked button, which the
// button ignores, opens a small dialog saying what opens it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Button;
class Slider;
class Text;

class LevelSelectionScript : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;
    /// In level order: element 0 is level 1.
    std::vector<Ref<Button>> levelButton;
    /// Shown on a tap on a locked level; `lockText` says which level opens it.
    ObjectRef lockDialog;
    Ref<Text> lockText;

    /// Seconds between a tap and the showroom request (the click is heard first).
    static constexpr double kTapDelay = 0.1;

    void onBegin() override;

    // Buttons.
    /// `level` is the button's 0-based index.
    void LevelButtonClicked(int level);
    /// Every level button's pointer click, locked or not: only a locked one answers.
    void LockedLevelClicked(int level);
    void LoadBusSelection();
    void UnLockLevels(int unlockedLevels);
    void SelectButtonClicked();
    void LikeButtonClicked();
    void BackButtonClicked();

    static void describe(TypeBuilder<LevelSelectionScript>& t);
};

}  // namespace kerb
