#pragma once
// The mode panel and the two-page level panel of the main menu scene: career or free driving,
// then one of the career levels. Writes the choice to "Level" and "modeSelect" and loads the
// driving scene a moment later, behind a loading panel. A level above "UnlockedLevel" only
// opens the lock dialog.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;

class Button;

class Levelselection : public Component {
public:
    AudioClip click;
    /// Click of a level button and of the play path.
    AudioClip lvlclick;
    /// The level buttons in level order (element 0 is level 1); each one's first child is its
    /// lock overlay.
    std::vector<Ref<Button>> levelButton;
    ObjectRef loading;
    Ref<Text> loadingTip;  ///< the loading panel's tip, told what is being loaded
    /// The level chosen last; back to 1 on every activation.
    int levelNum = 1;
    /// "UnlockedLevel" as read on the last activation.
    int unlockLevelNum = 0;
    ObjectRef lockDialog;
    ObjectRef levelSelectionPanel;
    ObjectRef modeSelect;
    ObjectRef VSSScript;
    ObjectRef VSPanel;
    ObjectRef vcam;
    ObjectRef vcars;
    ObjectRef levelSelectionScript;
    ObjectRef PreviousLevels;
    ObjectRef NextLevels;
    /// Page arrows: 0 turns to the second page, 1 back to the first.
    std::vector<ObjectRef> buttons;

    /// Seconds (scaled) between a level choice and the driving scene request.
    static constexpr double kLevelLoadDelay = 2.0;
    /// Seconds (scaled) between the free-driving button and the driving scene request.
    static constexpr double kFreeLoadDelay = 3.0;

    void onCreate() override;
    void onEnable() override;

    // Buttons.
    void levelSelect();
    void freemode();
    /// A level button; the argument is its level number in decimal.
    void LoadLevel(std::string levelName);
    void selectlevel();
    void Backtomode();
    void BackButton();
    void nextButtonFunction();
    void Next();
    void Previous();
    void OkButtonClick();
    void no();
    void bannerModead();
    void banneradLevel();

    static void describe(TypeBuilder<Levelselection>& t);

private:
    Routine Wait();
    Routine free();
    void playClickSound();
    void playlvlclickSound();
};

}  // namespace kerb
