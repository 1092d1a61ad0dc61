// The tests' main: every module registers its types and commands once, as the game does.
#include <gtest/gtest.h>

#include "modules/Modules.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kerb::registerModules();
    return RUN_ALL_TESTS();
}
