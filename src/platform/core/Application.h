#pragma once
// Application-wide services the game reaches through the engine: quitting, the screen, sleep
// time-out, orientation, focus and opening store links.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

enum class SleepTimeout { System, Never };

/// A rectangle of whole pixels, origin top-left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};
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
    /// The game keeps to landscape: the part of a `width` x `height` window it draws in. A
    /// window narrower than 4:3 (portrait included) gets a 4:3 picture across its full width,
    /// centred, with bars above and below; any other window is used whole.
    static PixelRect letterbox(int width, int height) {
        width = width > 0 ? width : 1;
        height = height > 0 ? height : 1;
        if (width * 3 >= height * 4) return {0, 0, width, height};
        const int h = width * 3 / 4 > 0 ? width * 3 / 4 : 1;
        return {0, (height - h) / 2, width, h};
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
    /// The address a link could not be opened with (the system has no opener, or it failed),
    /// for the UI to show so the player can type it in; "" when there is none to show.
    static const std::string& unopenedLink() { return unopened_; }
    static void dismissUnopenedLink() { unopened_.clear(); }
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
    static inline std::string unopened_;
    static inline std::vector<std::function<void()>> focusLost_;
};

}  // namespace kerb
