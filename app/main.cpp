// Kerbline: command line, settings, save folder and the choice of front end.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/automation/Console.h"
#include "platform/core/Application.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

namespace fs = std::filesystem;
using namespace kerb;

namespace {

fs::path findDataDir(const char* argv0, const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    for (fs::path d = ec ? fs::path(argv0).parent_path() : exe.parent_path(); !d.empty(); d = d.parent_path()) {
        if (fs::exists(d / "scenes" / "catalogue.json")) return d;
        if (d == d.parent_path()) break;
    }
    return Paths::dataDir();
}

fs::path defaultSaveDir() {
    const std::string fromSettings = Settings::get().getString("saveDir");
    const char* home = std::getenv("HOME");
    if (!fromSettings.empty()) {
        if (fromSettings.starts_with("~/") && home) return fs::path(home) / fromSettings.substr(2);
        return fromSettings;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kerbline";
    if (home) return fs::path(home) / ".local" / "share" / "kerbline";
    return "saves";
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void runFrame(FrontEnd& fe) {
    if (!fe.pumpEvents()) Application::quit();
    World::get().frame(fe.frameDelta());
    Store::instance().tick(Time::realtime());
    fe.present();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Kerbline: a driving game of stunt and city routes against the clock.\n"
                 "With no options it opens a window, or runs the headless demo when there is no display."};
    bool headless = false;
    bool offscreen = false;
    bool freshSave = false;
    std::string script, saveDir, settingsFile, scene, dataDir;
    float frameDt = 1.f / 60.f;
    double demoSeconds = 20.0;
    cli.add_flag("--headless", headless, "Run without a window, renderer or sound, with a fixed frame delta");
    cli.add_flag("--offscreen", offscreen, "Render without a visible window (for screenshots)");
    cli.add_option("--script", script, "Run an automation console script (FILE, or - for standard input)");
    cli.add_option("--save-dir", saveDir, "Folder for the saved progress (default from the settings)");
    cli.add_option("--settings", settingsFile, "Settings file (default config/settings.json)");
    cli.add_option("--scene", scene, "Start in this scene instead of the first one of the catalogue");
    cli.add_option("--frame-dt", frameDt, "Seconds per frame in a headless run (default 1/60)")->check(CLI::Range(0.001f, 0.5f));
    cli.add_option("--demo-seconds", demoSeconds, "Length of the headless demo in game seconds")->check(CLI::Range(0.0, 3600.0));
    cli.add_option("--data-dir", dataDir, "Folder holding scenes/, assets/ and config/");
    cli.add_flag("--fresh-save", freshSave, "Empty the --save-dir folder first (tests)");
    CLI11_PARSE(cli, argc, argv);

    Paths::setDataDir(findDataDir(argv[0], dataDir));
    Settings::get().load(settingsFile.empty() ? Paths::configDir() / "settings.json" : fs::path(settingsFile));
    if (freshSave) {
        // Only for a folder named on the command line: never wipe the player's own save by accident.
        if (saveDir.empty()) {
            std::cerr << "--fresh-save needs --save-dir" << std::endl;
            return 2;
        }
        std::error_code ec;
        fs::remove_all(saveDir, ec);
    }
    Store::instance().open(saveDir.empty() ? defaultSaveDir() : fs::path(saveDir));

    auto& scenes = SceneManager::get();
    if (!scenes.loadCatalogue()) return 2;
    scenes.addSceneChangeListener([](const std::string&) { Store::instance().flush(); });
    Application::addFocusLostListener([] { Store::instance().flush(); });

    std::unique_ptr<FrontEnd> fe;
    if (!headless) {
        const auto& factory = windowFrontEndFactory();
        if (factory && (offscreen || displayAvailable())) fe = factory(offscreen, frameDt);
        if (!fe && !offscreen && script.empty())
            std::cout << "No display found (DISPLAY is not set): running the headless demo instead." << std::endl;
        if (!fe && offscreen) std::cout << "Offscreen rendering is not available: running headless." << std::endl;
    }
    if (!fe) fe = std::make_unique<HeadlessFrontEnd>(frameDt);
    Application::setHasWindow(fe->name() == "windowed");

    const std::string start = scene.empty() ? (scenes.catalogue().empty() ? "" : scenes.catalogue().front().name) : scene;
    if (!start.empty() && !scenes.loadNow(start).empty()) return 2;

    int rc = 0;
    if (!script.empty()) {
        ConsoleHost host;
        host.frame = [&] { runFrame(*fe); };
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
    } else if (fe->name() == "headless") {
        Log::line("headless demo: " + SceneManager::get().activeScene() + " for " + std::to_string(static_cast<int>(demoSeconds)) + " s");
        while (!Application::quitRequested() && Time::realtime() < demoSeconds) runFrame(*fe);
        Log::line("headless demo finished in scene " + SceneManager::get().activeScene());
    } else {
        while (!Application::quitRequested()) runFrame(*fe);
    }
    Store::instance().flush();
    World::get().reset();
    fe.reset();
    return rc;
}
