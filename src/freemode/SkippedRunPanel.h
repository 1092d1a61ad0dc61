#pragma once
// The result screen's panel for a run that ended neither completed nor crashed (a skipped free
// roam): it keeps the restart and menu buttons within reach. It stays only for those outcomes,
// so it never shows under the completed or crashed panels.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class SkippedRunPanel : public Component {
public:
    void onBegin() override;
    static void describe(TypeBuilder<SkippedRunPanel>&) {}
};

}  // namespace kerb
