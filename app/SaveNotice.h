#pragma once
// A small line at the bottom of the screen, over every scene, while the game runs without saving.
#include <string>

namespace kerb {

/// Puts "Progress is not being saved: <reason>" on screen for the rest of the run.
void showSaveNotice(const std::string& reason);

}  // namespace kerb
