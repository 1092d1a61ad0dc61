#pragma once
// The plainer level list: a tap stores the level and goes straight on to the environment
// screen, behind the scene's "Loading" picture.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class LevelSelectionScriptScroll : public Component {
public:
    /// Level buttons the list offers; a tap past them falls back to level 1.
    static constexpr int kLevels = 10;

    void onBegin() override;

    // Buttons.
    /// `level` is the button's 0-based index.
    void LevelButtonClicked(int level);
    void BackButtonClicked();

    static void describe(TypeBuilder<LevelSelectionScriptScroll>& t);
};

}  // namespace kerb
