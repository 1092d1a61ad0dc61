#pragma once
// The automation console: drives the game from a script, one command a line, for tests, demos
// and QA. Modules add their own commands (click, input, teleport, screenshot, ...) to the one
// command table from their registerCommands(), which registerModules() calls at start-up.
//
// Output: passing commands print nothing, except `get`, `pref` and `dump`, which print their
// result ("WHAT = VALUE", or one JSON object). A line that fails prints
// "FAIL line N: <command>: <why>" and the run goes on. The run ends with "N passed, M failed".
// Every command line counts once toward those figures (passed when it did what it says, failed
// otherwise); blank and comment lines do not count, nor lines after `quit`.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kerb {

class FrontEnd;
class Object;
class Component;

struct ConsoleHost {
    std::function<void()> frame;   // runs one whole frame (the engine's); must be set
    float frameDt = 1.f / 60.f;    // unscaled seconds each frame covers
    FrontEnd* frontEnd = nullptr;  // for screenshots; may be null
};

class Console;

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
    /// Where results and failures go (standard output by default).
    void setOutput(std::ostream& out) { out_ = &out; }
    std::ostream& output() const { return *out_; }
    /// The script asked to stop (`quit`), or the game itself quit during a frame.
    bool stopped() const { return quit_ || gameQuit_; }

    /// The one table of commands: the built-ins and what the modules added.
    static class CommandTable& commands();
    /// OBJECT selector: an object name or path, "tag:TAG" (first active object with that tag) or
    /// "type:Type" (the object of the first active component of that type). nullptr, with
    /// `error` set, when nothing matches.
    static Object* findObject(const std::string& selector, std::string& error);
    /// TARGET selector: a component type name (its first active instance in scene order,
    /// survivors included) or "OBJECT/Type".
    static Component* findTarget(const std::string& selector, std::string& error);
    /// Splits a line into words; double quotes group words, a backslash escapes a quote.
    /// A '#' that starts a word outside quotes starts a comment.
    static bool split(const std::string& line, std::vector<std::string>& out, std::string& error);

private:
    friend struct ConsoleCommands;
    ConsoleHost host_;
    std::ostream* out_ = nullptr;
    int passed_ = 0;
    int failed_ = 0;
    size_t logMark_ = 0;  // Log::total() at the previous expect-log
    int lineNo_ = 0;      // the line being run
    bool quit_ = false;
    bool gameQuit_ = false;
    int gameQuitLine_ = 0;
};

/// The console's commands beyond the built-ins, added by the modules' registerCommands().
class CommandTable {
public:
    /// Adds a command. A built-in cannot be replaced, and the first registration of a name wins
    /// (the others are logged). Handlers check their own arguments.
    void add(std::string name, Console::Handler h);
};

}  // namespace kerb
