#pragma once
// The UI's engine module: lays out every canvas for the current screen size, finds what lies
// under a pointer, dispatches pointer events to widgets in the frame's input phase, and builds
// the UI's draw list. It needs no graphics context, so menus work in headless runs.
//
// Event order for one pointer: PointerDown to the pressed widget (the first widget with a
// handler, walking up from the element hit); Drag once it has moved dragThreshold pixels
// (BeginDrag, then Drag for every move; a press that turns into a drag of another object is
// cancelled); PointerUp to the pressed widget; then PointerClick, only when the pointer comes
// up over the same widget it went down on; EndDrag and Drop last.
#include <map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiEvent.h"

namespace kerb {

class UiSystem {
public:
    static UiSystem& get();

    /// Pixels a pressed pointer must move before a drag begins.
    float dragThreshold = 3.f;

    /// Replays the frame's pointer changes to the UI (the engine calls this before the physics steps).
    void dispatchEvents();
    /// A fresh run (tests): forget presses and drags.
    void reset();

    /// Handles one pointer change now (dispatchEvents replays the frame's changes through this).
    void handle(const PointerEvent& e);
    /// The topmost element that catches pointers at a screen point (pixels, bottom-left origin).
    Object* raycast(vec2 screenPoint);
    /// The UI of the current screen, in draw order.
    void buildDrawList(UiDrawList& out);

    /// What the last completed press hit and whether it clicked (for the console).
    struct LastPress {
        ObjectRef pressed;  // the widget that took the press
        ObjectRef clicked;  // the widget clicked, or empty when the release went elsewhere
        ObjectRef hit;      // the element under the release
    };
    const LastPress& lastPress() const { return last_; }

    struct Node {
        Object* object;
        UiFrame frame;
    };
    /// Lays out every visible canvas (sorted by sortingOrder, then scene order).
    const std::vector<Node>& layout();

private:
    UiSystem() = default;
    struct PointerState {
        ObjectRef press, drag, hover;
        vec2 pressPos{0.f}, last{0.f};
        bool down = false, dragging = false, eligibleForClick = false;
    };
    void collect(Object& o, const UiFrame& parent);
    void hover(PointerState& st, Object* hit, const PointerEventData& data);

    std::vector<Node> nodes_;
    std::map<int, PointerState> pointers_;
    LastPress last_;
};

}  // namespace kerb
