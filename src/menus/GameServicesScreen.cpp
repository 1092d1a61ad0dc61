/*
 * Copies the state of the GameServices overlay into a panel with a title and two columns of text.
 * The first instance survives scene changes and polls the overlay late in each frame, so whatever
 * opens or closes it needs no call to this class.
 */
#include "menus/GameServicesScreen.h"

#include "menus/MenuObjects.h"
#include "platform/core/World.h"
#include "platform/services/GameServices.h"
#include "platform/ui/Text.h"

namespace kerb {

void GameServicesScreen::describe(TypeBuilder<GameServicesScreen>& t) {
    t.field("panel", &GameServicesScreen::panel)
        .field("title", &GameServicesScreen::title)
        .field("labels", &GameServicesScreen::labels)
        .field("values", &GameServicesScreen::values)
        .method("Close", &GameServicesScreen::Close);
}

void GameServicesScreen::onCreate() {
    GameServicesScreen* live = Instance.get();
    // Returns before touching Instance, so the first copy stays the registered one.
    if (live && live != this) {
        World::get().destroy(&object());
        return;
    }
    Instance = this;
    object().keepAcrossScenes();
    show();
}

void GameServicesScreen::onLateFrame() { show(); }

void GameServicesScreen::Close() {
    GameServices::instance().closeOverlay();
    show();
}

void GameServicesScreen::show() {
    const GameServicesOverlay& o = GameServices::instance().overlay();
    const bool open = o.kind != GameServicesOverlay::Kind::None;
    menu::setShown(panel, open);
    // The texts keep their old content while the panel is hidden and are rebuilt on opening.
    if (!open) return;
    std::string left, right;
    for (const auto& row : o.rows) {
        left += (left.empty() ? "" : "\n") + row.label;
        right += (right.empty() ? "" : "\n") + row.value;
    }
    if (o.rows.empty()) left = "Nothing here yet";
    if (Text* t = title.get())
        t->text = o.kind == GameServicesOverlay::Kind::Leaderboard ? "Leaderboard: " + o.title : o.title;
    if (Text* t = labels.get()) t->text = left;
    if (Text* t = values.get()) t->text = right;
}

}  // namespace kerb
