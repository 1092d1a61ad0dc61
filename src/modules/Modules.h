#pragma once
// The one registration call of the program: every module's component types and console
// commands, in layer order. app/main.cpp, the tests, benchmarks and tools call it once at start.
namespace kerb {

/// Registers every module's types and console commands; calling it again does nothing.
void registerModules();

}  // namespace kerb
