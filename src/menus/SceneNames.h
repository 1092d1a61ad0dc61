#pragma once
// The scene names the game passes to the scene manager, exactly as scenes/catalogue.json lists
// them. The splash and the second family's loading scene are never loaded by name; theirs are
// listed for the catalogue and the tests.
#include <string_view>

namespace kerb::scenes {

// Main flow.
inline constexpr std::string_view Splash = "Splash";
inline constexpr std::string_view MainMenu = "Main Menu";
inline constexpr std::string_view GamePlay = "GamePlay";
inline constexpr std::string_view GameOver = "Game Over";
inline constexpr std::string_view FreeMode = "FreeMode";
inline constexpr std::string_view Tutorial = "Tutorial";

// Second family.
inline constexpr std::string_view Loading = "Loading";
inline constexpr std::string_view SecondMainMenu = "MainMenu";
inline constexpr std::string_view LevelSelection = "LevelSelection";
inline constexpr std::string_view EnvironmentSelection = "Environment Selection";
inline constexpr std::string_view BusSelection = "BusSelection";

}  // namespace kerb::scenes
