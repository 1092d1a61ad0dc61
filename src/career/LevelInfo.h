#pragma once
// One career level as the level designer lays it out in "GamePlay": its checkpoints in the order
// they must be passed, and the end point, whose parent holds the whole route (checkpoints, end
// point, crash and fail zones) and is switched on when the level starts.
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

struct LevelInfo {
    std::string levelno;                ///< label for the designer; the game never reads it
    ObjectRef startPoint;               ///< for the designer; the game never reads it
    std::vector<ObjectRef> checkPoints; ///< in the order they must be passed
    ObjectRef EndPoint;                 ///< its parent is the route container
    float levelTime = 0.f;              ///< seconds the level timer starts from

    static void describe(StructBuilder<LevelInfo>& b) {
        b.field("levelno", &LevelInfo::levelno)
            .field("startPoint", &LevelInfo::startPoint)
            .field("checkPoints", &LevelInfo::checkPoints)
            .field("EndPoint", &LevelInfo::EndPoint)
            .field("levelTime", &LevelInfo::levelTime);
    }
};

}  // namespace kerb
