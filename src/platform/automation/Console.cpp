// Placeholder until the console lands: it runs no commands.
#include "platform/automation/Console.h"

#include <iostream>

namespace kerb {
Console::Console(ConsoleHost host) : host_(std::move(host)) {}
int Console::run(std::istream&, const std::string&) {
    std::cout << "0 passed, 0 failed" << std::endl;
    return 0;
}
bool Console::execute(const std::string&, int) { return false; }
void Console::frame() {
    if (host_.frame) host_.frame();
}
void Console::registerCommand(std::string, Handler) {}
Object* Console::findObject(const std::string&, std::string&) { return nullptr; }
Component* Console::findTarget(const std::string&, std::string&) { return nullptr; }
bool Console::split(const std::string&, std::vector<std::string>&, std::string&) { return false; }
}  // namespace kerb
