#pragma once
// The back key (Escape, a phone's back button) as a phone player expects it: the first entry
// whose `when` object is showing has its `press` button clicked, so an open dialog closes
// before a panel goes back one screen, and a level pauses. An entry without a button only
// swallows the key (a loading panel). A scene that could not be loaded, or a link the system
// could not open, shown in their own dialogs, take the key first of all. Return (or Space) works the same way through `okEntries`:
// it presses the main button of the dialog that is showing, as a keyboard player expects. A
// dialog that comes up by itself (a level's result) can ask to be on screen a moment before a
// key presses its button, so a key meant for what was there before does not press it unread.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"

namespace kerb {

struct BackKeyEntry {
    ObjectRef when;     ///< showing (active in the hierarchy): this entry takes the key
    Ref<Button> press;  ///< clicked when it does; empty: the key does nothing there
    /// Seconds of real time `when` must have been showing before the key clicks `press`; a
    /// press sooner is swallowed.
    float settle = 0.f;

    static void describe(StructBuilder<BackKeyEntry>& b) {
        b.field("when", &BackKeyEntry::when).field("press", &BackKeyEntry::press).field("settle", &BackKeyEntry::settle);
    }
};

class BackKey : public Component {
public:
    std::vector<BackKeyEntry> entries;    ///< in priority order: dialogs first
    std::vector<BackKeyEntry> okEntries;  ///< the same for Return and Space
    std::vector<std::string> okKeys;      ///< further keys (Input names) that act as Return here

    void onFrame() override;
    /// What one press of the back key does now; false when nothing took it (a screen that gives
    /// the key a meaning of its own, such as asking to quit, does that then).
    bool Back();
    /// What one press of Return (or Space) does now.
    void Ok();

    static void describe(TypeBuilder<BackKey>& t);

private:
    bool pressFirstShowing(const std::vector<BackKeyEntry>& list, std::vector<double>& shownAt,
                           long long& clickedFrame);
    /// Notes when each entry's dialog came on screen (once a frame, before any key is handled).
    void trackShown();
    std::vector<double> backShownAt_, okShownAt_;  // real time first seen showing; -1: not showing
    long long trackedFrame_ = -1;
    // One press clicks one button, however many of these the scene has (a stop bay's door key
    // and the HUD's dialogs): the first click in a frame wins.
    static inline long long backClicked_ = -1;
    static inline long long okClicked_ = -1;
};

}  // namespace kerb
