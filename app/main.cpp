// Kerbline: command line, settings, save folder and the choice of front end.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "busdrive/FamilySwitch.h"
#include "busdrive/GameplayScript.h"
#include "menus/SceneNames.h"
#include "platform/automation/Autopilot.h"
#include "platform/automation/Console.h"
#include "platform/core/Application.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/WindowFrontEnd.h"
#include "platform/store/Store.h"
#include "SaveNotice.h"
#include "modules/Modules.h"
#include "menus/SceneNames.h"
#include "state/Keys.h"

namespace fs = std::filesystem;
using namespace kerb;

namespace {

// A folder given by the caller is returned unchecked. Otherwise the search climbs from the
// executable's folder to the nearest ancestor that holds scenes/catalogue.json: a binary in
// /opt/k/build/app tries that folder, then /opt/k/build, then /opt/k.
fs::path findDataDir(const char* argv0, const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    // If the /proc link cannot be resolved, the search starts from argv[0] instead. A bare command
    // name has an empty parent path, so the loop is then skipped and the default below applies.
    for (fs::path d = ec ? fs::path(argv0).parent_path() : exe.parent_path(); !d.empty(); d = d.parent_path()) {
        if (fs::exists(d / "scenes" / "catalogue.json")) return d;
        // The root folder is its own parent and never becomes empty, so without this stop the
        // climb would not end.
        if (d == d.parent_path()) break;
    }
    return Paths::dataDir();
}

// Tries the "saveDir" setting, then XDG_DATA_HOME, then HOME, and last a folder relative to the
// working directory. The settings must be loaded before this is called.
fs::path defaultSaveDir() {
    const std::string fromSettings = Settings::get().getString("saveDir");
    const char* home = std::getenv("HOME");
    if (!fromSettings.empty()) {
        // Both characters of "~/" are dropped: a remainder that kept its slash would be an
        // absolute path, and joining it would discard the home folder. With HOME=/home/player,
        // "~/games/k" becomes /home/player/games/k.
        if (fromSettings.starts_with("~/") && home) return fs::path(home) / fromSettings.substr(2);
        return fromSettings;
    }
    // A variable that is set but empty counts as unset; otherwise the result would be a relative
    // "kerbline" folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kerbline";
    if (home) return fs::path(home) / ".local" / "share" / "kerbline";
    return "saves";
}

// Looks only at the environment and opens no connection, so a true result does not promise a
// window. The caller still has to handle a null front end.
bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// A close request does not cut the frame short: the engine step and the present still run, and the
// calling loop stops when it next tests quitRequested().
void runFrame(Engine& engine, FrontEnd& fe) {
    if (!fe.pumpEvents()) Application::quit();
    engine.frame(fe.frameDelta());
    fe.present();
}

// Straight into a career level, as level selection would start it.
void startLevel(int level) {
    // These keys are written before main loads the GamePlay scene, so the level and mode are
    // already in place when it comes up.
    keys::Level.write(level);
    // The unlocked level is only ever raised here: starting level 2 with 7 unlocked leaves 7,
    // while starting level 7 with 2 unlocked makes it 7.
    if (keys::UnlockedLevel.read() < level) keys::UnlockedLevel.write(level);
    keys::modeSelect.write(keys::ModeSelectKey::career);
}

// The headless demo: the autopilot plays one career level and reports how it went.
int runLevelDemo(Engine& engine, FrontEnd& fe, int level, double seconds) {
    std::cout << "headless demo: the autopilot drives career level " << level << std::endl;
    while (!Application::quitRequested() && SceneManager::get().activeScene() != scenes::GameOver &&
           Time::realtime() < seconds)
        runFrame(engine, fe);
    // Taken before the extra frames further down, so both reports give the count as it stood when
    // the drive ended.
    const int passed = Autopilot::get().status().checkpointsPassed;
    // Tests the scene, not the clock, so a level that ends in the very frame that uses up the time
    // still counts as finished. A quit request during the drive lands here too.
    if (SceneManager::get().activeScene() != scenes::GameOver) {
        std::cout << "level " << level << " not finished after " << static_cast<int>(seconds) << " s, " << passed
                  << " checkpoints passed" << std::endl;
        return 1;
    }
    // The result screen credits the level when it begins, a frame after it is in place: stay a
    // moment so the saved cash includes it.
    const double until = Time::realtime() + 0.5;
    while (!Application::quitRequested() && Time::realtime() < until) runFrame(engine, fe);
    const std::string outcome = keys::GameOver.read();
    // The elapsed seconds include the half-second wait above: a drive that ends at 47.7 s is
    // reported as 48 s.
    std::cout << "level " << level << ": " << outcome << " after " << static_cast<int>(Time::realtime()) << " s, "
              << passed << " checkpoints passed, time " << keys::Time.read() << " s, cash " << keys::TotalEarning.read()
              << std::endl;
    // An ending other than levelComplete gives exit code 1, so a calling script can tell a lost
    // level from a won one.
    return outcome == keys::GameOverKey::levelComplete ? 0 : 1;
}

// Straight into a level of the bus family, as bus selection would start it.
void startCityLevel(int level) {
    keys::CurrentLevel.write(level);
    if (keys::totalLevels.read() < level) keys::totalLevels.write(level);
    // Both families play under the same GamePlay scene name, so the family has to be chosen before
    // that scene is loaded.
    SceneManager::get().setFamily(std::string(family::city));
}

// The headless demo of the bus family: the autopilot plays one level until its dialog opens.
int runCityDemo(Engine& engine, FrontEnd& fe, int level, double seconds) {
    std::cout << "headless demo: the autopilot drives bus level " << level << std::endl;
    // The balance must be read before the first frame runs, because the verdict below compares
    // against it.
    const int cashBefore = keys::UserCash.read();
    while (!Application::quitRequested() && !GameplayScript::isGameComplete && Time::realtime() < seconds)
        runFrame(engine, fe);
    if (!GameplayScript::isGameComplete) {
        std::cout << "bus level " << level << " not finished after " << static_cast<int>(seconds) << " s" << std::endl;
        return 1;
    }
    // isGameComplete says that the level ended, not how, so success is inferred from a payout: 500
    // rising to 650 is complete, while 500 staying at 500 means time ran out.
    const bool complete = keys::UserCash.read() > cashBefore;
    std::cout << "bus level " << level << ": " << (complete ? "complete" : "time is up") << " after "
              << static_cast<int>(Time::realtime()) << " s" << std::endl;
    return complete ? 0 : 1;
}

}  // namespace

// Setup runs in dependency order: data folder, settings, front end, save store, then the start
// scene. Setup failures after option parsing return 2, a demo that does not succeed returns 1, and
// a script run returns the console's own result.
int main(int argc, char** argv) {
    CLI::App cli{"Kerbline: a driving game of stunt and city routes against the clock.\n"
                 "With no options it opens a window, or runs the headless demo when there is no display."};
    bool headless = false;
    bool offscreen = false;
    bool freshSave = false;
    std::string script, saveDir, settingsFile, scene, dataDir;
    float frameDt = 1.f / 60.f;
    double demoSeconds = 600.0;
    // Zero means that no level was asked for. The range check on --level keeps a user from passing
    // it explicitly.
    int level = 0;
    bool autopilot = false;
    cli.add_flag("--headless", headless, "Run without a window, renderer or sound, with a fixed frame delta");
    cli.add_flag("--offscreen", offscreen, "Render without a visible window (for screenshots)");
    cli.add_option("--script", script, "Run an automation console script (FILE, or - for standard input)");
    cli.add_option("--save-dir", saveDir, "Folder for the saved progress (default from the settings)");
    cli.add_option("--settings", settingsFile, "Settings file (default config/settings.json)");
    cli.add_option("--scene", scene, "Start in this scene instead of the first one of the catalogue");
    cli.add_option("--frame-dt", frameDt, "Seconds per frame in a headless run (default 1/60)")->check(CLI::Range(0.001f, 0.5f));
    cli.add_option("--demo-seconds", demoSeconds, "Longest the headless demo runs, in game seconds")->check(CLI::Range(0.0, 3600.0));
    cli.add_option("--level", level, "Start level N at once (career unless --family city; the headless demo plays level 1 by default)")
        ->check(CLI::Range(1, 10));
    cli.add_flag("--autopilot", autopilot, "The autopilot drives (always on in the headless demo)");
    cli.add_option("--data-dir", dataDir, "Folder holding scenes/, assets/ and config/");
    cli.add_flag("--fresh-save", freshSave, "Empty the --save-dir folder first (tests)");
    std::string family = "main";
    cli.add_option("--family", family,
                   "Which menus to start in: main (splash, career menus; the default) or city (the bus menus, from their "
                   "loading scene); with --level, which family's level to play")
        ->check(CLI::IsMember({"main", "city"}));
    // Returns from main on a bad option and also on --help, so nothing below, such as emptying a
    // save folder, happens in those cases.
    CLI11_PARSE(cli, argc, argv);
    // Filling in the scene also rules out the level demo further down, so a headless city run
    // without --level shows the menus for the demo time instead of driving.
    if (family == "city" && scene.empty() && level == 0) scene = std::string(scenes::Loading);

    registerModules();
    Engine engine;
    // Has to come first: the default settings file is looked up in the config folder, and the
    // settings may in turn name the save folder.
    Paths::setDataDir(findDataDir(argv[0], dataDir));
    Settings::get().load(settingsFile.empty() ? Paths::configDir() / "settings.json" : fs::path(settingsFile));
    if (freshSave) {
        // Only for a folder named on the command line: never wipe the player's own save by accident.
        if (saveDir.empty()) {
            std::cerr << "--fresh-save needs --save-dir" << std::endl;
            return 2;
        }
        std::error_code ec;
        // Done before the store opens, so the store starts from the emptied folder. The error_code
        // overload keeps a failed removal from throwing.
        fs::remove_all(saveDir, ec);
    }
    auto& scenes = SceneManager::get();
    if (!scenes.loadCatalogue()) return 2;

    std::unique_ptr<FrontEnd> fe;
    if (!headless) {
        // Offscreen rendering needs no visible window, so it is tried even when no display is
        // announced. The result may still be null, which the fallback below covers.
        if (offscreen || displayAvailable()) fe = makeWindowFrontEnd(offscreen, frameDt);
        if (!fe && !offscreen && script.empty())
            std::cout << "No display found (DISPLAY is not set): running the headless demo instead." << std::endl;
        if (!fe && offscreen) std::cout << "Offscreen rendering is not available: running headless." << std::endl;
    }
    if (!fe) fe = std::make_unique<HeadlessFrontEnd>(frameDt);
    // Asks the front end that was really obtained, not the options, so a run that fell back to
    // headless is not taken for a windowed one.
    Application::setHasWindow(fe->name() == "windowed");

    // The headless demo plays a career level. Unless given a save folder it keeps its progress in
    // a folder of its own, so a demo never unlocks levels or pays cash into the player's save.
    const bool levelDemo = script.empty() && scene.empty() && fe->name() == "headless";
    // Stays empty unless this run makes its own temporary folder; the choice of store folder and
    // the cleanup at the end both depend on that.
    fs::path demoSave;
    if (levelDemo && saveDir.empty()) {
        // The process id keeps demos running side by side apart: process 4321 uses
        // kerbline-demo-4321. A leftover folder from an earlier process with the same id is
        // removed first.
        demoSave = fs::temp_directory_path() / ("kerbline-demo-" + std::to_string(getpid()));
        std::error_code ec;
        fs::remove_all(demoSave, ec);
    }
    Store::instance().setFlushDelay(Settings::get().getNumber("store.flushDelaySeconds", 2.0));
    Store::instance().open(!demoSave.empty() ? demoSave : saveDir.empty() ? defaultSaveDir() : fs::path(saveDir));
    if (!Store::instance().saving()) showSaveNotice(Store::instance().notSavingReason());
    // Writes may otherwise wait for the flush delay, 2 seconds by default, so progress is also
    // written out when the scene changes or the window loses focus.
    scenes.addSceneChangeListener([](const std::string&) { Store::instance().flush(); });
    scenes.addSceneChangeListener([](const std::string&) { checkSprites(); });
    Application::addFocusLostListener([] { Store::instance().flush(); });

    if (levelDemo && level == 0) level = 1;
    // With no scene given and an empty catalogue this stays empty, and the load below is skipped
    // without an error.
    std::string start = scene.empty() ? (scenes.catalogue().empty() ? "" : scenes.catalogue().front().name) : scene;
    const bool city = family == "city";
    if (level > 0) {
        if (city) startCityLevel(level);
        else startLevel(level);
        // A level takes precedence over --scene. The local variable called scenes does not get in
        // the way, since a name before :: is looked up only among namespaces and types.
        start = std::string(scenes::GamePlay);
    }
    if (!start.empty() && !scenes.loadNow(start).ok()) return 2;
    if (autopilot || levelDemo) Autopilot::get().setOn(true);

    int rc = 0;
    if (!script.empty()) {
        ConsoleHost host;
        // The callback refers to locals of main, so the host must not outlive this function; here
        // it ends with the block.
        host.frame = [&] { runFrame(engine, *fe); };
        host.frameDt = fe->frameDelta();
        host.frontEnd = fe.get();
        Console console(host);
        if (script == "-") {
            rc = console.run(std::cin, "stdin");
        } else {
            std::ifstream in(script);
            if (!in) {
                std::cerr << "cannot open script " << script << std::endl;
                return 2;
            }
            rc = console.run(in, script);
        }
    } else if (levelDemo) {
        rc = city ? runCityDemo(engine, *fe, level, demoSeconds) : runLevelDemo(engine, *fe, level, demoSeconds);
    } else if (fe->name() == "headless") {
        // Reached when a scene was chosen for a headless run. There is no goal to judge, so the
        // exit code stays 0 however the run ends.
        Log::line("headless demo: " + SceneManager::get().activeScene() + " for " + std::to_string(static_cast<int>(demoSeconds)) + " s");
        while (!Application::quitRequested() && Time::realtime() < demoSeconds) runFrame(engine, *fe);
        Log::line("headless demo finished in scene " + SceneManager::get().activeScene());
    } else {
        while (!Application::quitRequested()) runFrame(engine, *fe);
    }
    Store::instance().flush();
    engine.reset();
    fe.reset();
    if (!demoSave.empty()) {
        // The store is closed before its folder is deleted, so that it no longer has the folder in
        // use.
        Store::instance().close();
        std::error_code ec;
        fs::remove_all(demoSave, ec);
    }
    return rc;
}
