#pragma once
// Application-wide services the game reaches through the engine: quitting, the screen, sleep
// time-out, orientation, focus and opening store links.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

enum class SleepTimeout { System, Never };
enum class Orientation { Any, Landscape, Portrait };

class Application {
public:
    static void quit() { quit_ = true; }
    static bool quitRequested() { return quit_; }
    static void clearQuit() { quit_ = false; }

    /// Screen size in pixels, set by the front end (the headless one reports 1280x720).
    static int screenWidth() { return width_; }
    static int screenHeight() { return height_; }
    static void setScreenSize(int w, int h) {
        width_ = w > 0 ? w : 1;
        height_ = h > 0 ? h : 1;
    }
    static void setSleepTimeout(SleepTimeout t) { sleep_ = t; }
    static SleepTimeout sleepTimeout() { return sleep_; }
    static void requestOrientation(Orientation o) { orientation_ = o; }
    static Orientation orientation() { return orientation_; }
    /// Whether the front end shows a real window (false headless and offscreen).
    static bool hasWindow() { return window_; }
    static void setHasWindow(bool w) { window_ = w; }

    /// The window lost focus (or the app went to the background): listeners flush what must
    /// not be lost.
    static void addFocusLostListener(std::function<void()> f) { focusLost_.push_back(std::move(f)); }
    static void notifyFocusLost() {
        for (auto& f : focusLost_) f();
    }

    /// Opens the https address stored under `settingsKey` in the platform's handler, without a
    /// shell. Anything that is not an https address from the settings is refused with a log
    /// line. Headless runs only log and record it. Returns whether it was opened.
    static bool openLink(std::string_view settingsKey);
    /// Addresses opened (or, headless, that would have been), oldest first.
    static const std::vector<std::string>& openedLinks() { return opened_; }
    static void clearOpenedLinks() { opened_.clear(); }
    /// Whether `url` is a plain https address safe to hand to the opener.
    static bool isSafeHttpsUrl(std::string_view url);

private:
    static inline bool quit_ = false;
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline SleepTimeout sleep_ = SleepTimeout::System;
    static inline Orientation orientation_ = Orientation::Any;
    static inline bool window_ = false;
    static inline std::vector<std::string> opened_;
    static inline std::vector<std::function<void()>> focusLost_;
};

}  // namespace kerb
