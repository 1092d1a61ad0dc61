#pragma once
// The automation console: drives the game from a script, one command a line, for tests, demos
// and QA. Modules add their own commands (click, input, teleport, screenshot, ...) through
// registerCommand.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kerb {

class FrontEnd;
class Object;
class Component;

struct ConsoleHost {
    std::function<void()> frame;   // runs one whole frame
    float frameDt = 1.f / 60.f;    // unscaled seconds each frame covers
    FrontEnd* frontEnd = nullptr;  // for screenshots; may be null
};

class Console {
public:
    /// A command handler: args exclude the command name. Return false to fail the line, with
    /// `message` saying why; on success `message`, if set, is printed as the command's output.
    using Handler = std::function<bool(Console& console, const std::vector<std::string>& args, std::string& message)>;

    explicit Console(ConsoleHost host);
    /// Runs a whole script, printing failures and the closing "N passed, M failed" line.
    /// Returns the process exit code: 0 when nothing failed.
    int run(std::istream& in, const std::string& label);
    /// Runs one line (line numbers are for messages). False when the line failed.
    bool execute(const std::string& line, int lineNo);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    /// Advances one frame through the host.
    void frame();
    const ConsoleHost& host() const { return host_; }

    static void registerCommand(std::string name, Handler h);
    /// OBJECT selector: an object name or path, "tag:TAG" (first active object with that tag) or
    /// "type:Type" (the object of the first active component of that type). nullptr, with
    /// `error` set, when nothing matches.
    static Object* findObject(const std::string& selector, std::string& error);
    /// TARGET selector: a component type name (its first active instance in scene order,
    /// survivors included) or "OBJECT/Type".
    static Component* findTarget(const std::string& selector, std::string& error);
    /// Splits a line into words; double quotes group words, a backslash escapes a quote.
    static bool split(const std::string& line, std::vector<std::string>& out, std::string& error);

private:
    ConsoleHost host_;
    int passed_ = 0;
    int failed_ = 0;
    size_t logMark_ = 0;
    bool quit_ = false;
};

}  // namespace kerb
