/*
 * Adds the leaderboard and advert components to the type registry, each under a string equal to
 * its class name.
 */
#include "services/Module.h"

#include "platform/core/TypeRegistry.h"
#include "services/AchievementsLeaderboard.h"
#include "services/AdsManager.h"

namespace kerb::game::services {

void registerTypes(TypeRegistry& types) {
    types.add<AchievementsLeaderboard>("AchievementsLeaderboard");
    types.add<AdsManager>("AdsManager");
}

}  // namespace kerb::game::services
