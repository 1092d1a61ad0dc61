/*
 * Stores the tapped card's number for the rest of the run, then loads the bus showroom; the write
 * comes before the load request, so the showroom can read the new choice. Back leaves the stored
 * number as it was.
 */
#include "busmenus/EnvironmentHandler.h"

#include "busmenus/GameConstants.h"
#include "menus/SceneNames.h"
#include "platform/core/SceneManager.h"

namespace kerb {

void EnvironmentHandler::describe(TypeBuilder<EnvironmentHandler>& t) {
    t.method("EnvironmentButtonClicked", &EnvironmentHandler::EnvironmentButtonClicked)
        .method("BackButtonClicked", &EnvironmentHandler::BackButtonClicked);
}

void EnvironmentHandler::EnvironmentButtonClicked(int index) {
    GameConstants::enviormentNo = index;
    SceneManager::get().loadScene(scenes::BusSelection);
}

void EnvironmentHandler::BackButtonClicked() { SceneManager::get().loadScene(scenes::SecondMainMenu); }

}  // namespace kerb
