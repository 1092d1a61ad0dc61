#pragma once
// Draws the game-services client's screen (achievements or a leaderboard) over whatever scene is
// up, with a close button. The client only keeps what is open; this puts it on the screen. Lives
// with the service objects for the whole run; a later copy destroys itself.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;

class GameServicesScreen : public Component {
public:
    /// The panel shown while the client has a screen open.
    ObjectRef panel;
    Ref<Text> title;
    /// One line per row of the client's screen: names on the left, values on the right.
    Ref<Text> labels;
    Ref<Text> values;

    static inline Ref<GameServicesScreen> Instance;

    void onCreate() override;
    void onLateFrame() override;
    /// The close button: closes the client's screen.
    void Close();

    static void describe(TypeBuilder<GameServicesScreen>& t);

private:
    void show();
};

}  // namespace kerb
