// The windowed and offscreen front ends: an SDL2 window with an OpenGL 3.3 core context (hidden
// and driven by SDL's offscreen video driver for "offscreen"), SDL events fed into Input, real
// or fixed frame time, and frames captured for screenshots.
#include "platform/render/WindowFrontEnd.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/audio/AudioListener.h"
#include "platform/core/Application.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"

namespace kerb {

namespace {

// Input receives SDL's key names in lower case, so "Left Shift" arrives as "left shift".
std::string keyName(SDL_Keycode k) {
    if (k == SDLK_AC_BACK) return "escape";  // a phone's back key
    std::string n = SDL_GetKeyName(k);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n;
}

// Owns the window, its GL context and the renderer that draws with it. Objects come only from
// create(), which hands out a fully set up one or nullptr; the destructor also copes with one that
// was only partly opened.
class SdlFrontEnd : public FrontEnd {
public:
    static std::unique_ptr<FrontEnd> create(bool offscreen, float fixedDt);
    ~SdlFrontEnd() override;

    std::string name() const override { return offscreen_ ? "offscreen" : "windowed"; }
    bool pumpEvents() override;
    float frameDelta() override;
    void present() override;
    bool capture(std::vector<uint8_t>& rgba, int& width, int& height) override;

private:
    SdlFrontEnd() = default;
    void updateSize();
    void applySettings();
    vec2 windowToPixels(float x, float y) const;
    int touchId(SDL_FingerID f);

    bool offscreen_ = false;
    float fixedDt_ = 1.f / 60.f;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    // Counter value at the last frameDelta(). It is kept apart from lastPresent_, which only paces
    // present().
    Uint64 lastTick_ = 0;
    Uint64 lastPresent_ = 0;
    int width_ = 1280, height_ = 720;  // drawable pixels the game draws in (the letterboxed part)
    PixelRect view_{0, 0, 1280, 720};  // that part within the whole drawable
    // Size of the whole drawable, bars included; updateSize() keeps both at 1 or more.
    int drawableW_ = 1280, drawableH_ = 720;
    // Fingers now known, mapped to the pointer ids given to Input. Ids start at 1 because the
    // mouse is pointer 0.
    std::map<SDL_FingerID, int> touches_;
    int nextTouch_ = 1;
    // This and orientation_ hold the values last applied, so applySettings() calls SDL only when
    // one changes.
    SleepTimeout sleep_ = SleepTimeout::System;
    Orientation orientation_ = Orientation::Any;
    // True only if this object opened the audio device, so the destructor closes nothing it did
    // not open.
    bool audio_ = false;
};

std::unique_ptr<FrontEnd> SdlFrontEnd::create(bool offscreen, float fixedDt) {
    // Has to be set before SDL_InitSubSystem, which is where SDL chooses its video driver.
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is already pointer 0
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // and touches are pointers of their own
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::line(std::string("no window: ") + SDL_GetError());
        return nullptr;
    }
    // SDL may return null here, which must not reach the std::string constructor.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!offscreen && (driver == "offscreen" || driver == "dummy")) {
        // SDL falls back to these without a display: that is no window to show.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto fe = std::unique_ptr<SdlFrontEnd>(new SdlFrontEnd());
    fe->offscreen_ = offscreen;
    fe->fixedDt_ = fixedDt > 0.f ? fixedDt : 1.f / 60.f;
    // SDL reads these attributes while creating the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    fe->window_ = SDL_CreateWindow("Kerbline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, flags);
    if (fe->window_) fe->gl_ = SDL_GL_CreateContext(fe->window_);
    // If the window could not be made, gl_ is still null as well, so this one test covers both
    // failures.
    if (!fe->gl_) {
        Log::line(std::string("no OpenGL 3.3 context: ") + SDL_GetError());
        return nullptr;  // the destructor closes what was opened
    }
    SDL_GL_MakeCurrent(fe->window_, fe->gl_);
    SDL_GL_SetSwapInterval(offscreen ? 0 : 1);
    // The renderer needs the context made current above. It is attached to RenderSystem only after
    // init() succeeds, so a failed one is never handed out.
    fe->renderer_ = std::make_unique<GlRenderer>();
    if (!fe->renderer_->init()) return nullptr;
    fe->renderer_->setOptions(renderOptionsFromSettings());
    RenderSystem::get().attach(fe->renderer_.get());
    fe->updateSize();
    if (!offscreen) fe->audio_ = AudioListener::openDevice();
    fe->applySettings();
    // Both clocks start after the setup, so loading time does not count towards the first frame.
    fe->lastTick_ = fe->lastPresent_ = SDL_GetPerformanceCounter();
    return fe;
}

SdlFrontEnd::~SdlFrontEnd() {
    // Detaches only if our renderer is still the attached one; another front end may have put its
    // own there since.
    if (RenderSystem::get().renderer() == renderer_.get()) RenderSystem::get().attach(nullptr);
    if (gl_) SDL_GL_MakeCurrent(window_, gl_);
    // GL objects can be deleted only while their context is current, so the renderer goes first,
    // then the context, then the window.
    renderer_.reset();
    if (audio_) AudioListener::closeDevice();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    // Balances the SDL_InitSubSystem in create(), also when create() gives up halfway.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Call after anything that changes the window's size. It refreshes the drawable size, the
// letterboxed view and the screen size the game sees together; pointer positions are computed from
// the first two.
void SdlFrontEnd::updateSize() {
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    drawableW_ = std::max(1, drawableW_);
    drawableH_ = std::max(1, drawableH_);
    view_ = Application::letterbox(drawableW_, drawableH_);
    width_ = view_.width;
    height_ = view_.height;
    Application::setScreenSize(width_, height_);
}

// Window units and drawable pixels differ on high-DPI screens. With a 1280-wide window, a
// 2560-wide drawable and a left bar of 100, x = 640 becomes 640 * 2560 / 1280 - 100 = 1180.
// Positions over the bars come out negative or beyond the picture's size; they are not clamped.
vec2 SdlFrontEnd::windowToPixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Into the game's picture: the bars are outside it.
    return {x * static_cast<float>(drawableW_) / static_cast<float>(std::max(1, ww)) - static_cast<float>(view_.x),
            y * static_cast<float>(drawableH_) / static_cast<float>(std::max(1, wh)) - static_cast<float>(view_.y)};
}

// A finger keeps its number from the first event until pumpEvents() erases it on lifting; the next
// touch then gets a new one.
int SdlFrontEnd::touchId(SDL_FingerID f) {
    auto it = touches_.find(f);
    if (it != touches_.end()) return it->second;
    if (nextTouch_ > 1000000) nextTouch_ = 1;
    return touches_[f] = nextTouch_++;
}

void SdlFrontEnd::applySettings() {
    if (Application::sleepTimeout() != sleep_) {
        sleep_ = Application::sleepTimeout();
        if (sleep_ == SleepTimeout::Never) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    if (Application::orientation() != orientation_) {
        orientation_ = Application::orientation();
        SDL_SetHint(SDL_HINT_ORIENTATIONS, orientation_ == Orientation::Portrait ? "Portrait PortraitUpsideDown"
                                           : orientation_ == Orientation::Landscape ? "LandscapeLeft LandscapeRight" : "");
        // On a desktop the window itself turns: a landscape request makes a tall window wide.
        const Uint32 f = SDL_GetWindowFlags(window_);
        // A fullscreen or maximized window is left alone; only a freely sized one is turned.
        if (!(f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            if ((orientation_ == Orientation::Landscape && h > w) || (orientation_ == Orientation::Portrait && w > h)) {
                // Swaps the sides, so a 720x1280 window becomes 1280x720 for landscape. The size
                // is refreshed at once rather than when the resize event arrives.
                SDL_SetWindowSize(window_, h, w);
                updateSize();
            }
        }
    }
}

// Empties the whole event queue, even after a quit request, and returns false if one was seen.
bool SdlFrontEnd::pumpEvents() {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    Input::releaseAll();  // keys held while the window lost focus would stay down
                    Application::notifyFocusLost();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped, so a held key reaches Input as one press and one
                // release.
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                Input::setKey(keyName(e.key.keysym.sym), down);
                if (down && e.key.keysym.sym == SDLK_F11 && !offscreen_) {
                    // The desktop fullscreen mask includes the plain fullscreen bit, so either
                    // mode counts as full and F11 leaves it.
                    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    updateSize();
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Mouse events that SDL makes from touches are skipped, or one finger would act as
                // two pointers. Of the buttons, only the left one drives pointer 0.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) Input::pointerDown(0, windowToPixels(float(e.button.x), float(e.button.y)));
                else Input::pointerUp(0, windowToPixels(float(e.button.x), float(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // Moves are passed on whether or not the button is held.
                Input::pointerMove(0, windowToPixels(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window from 0 to 1, so they scale straight
                // to the drawable: 0.5 of 2560 is 1280, less the left bar.
                const vec2 p(e.tfinger.x * static_cast<float>(drawableW_) - static_cast<float>(view_.x),
                             e.tfinger.y * static_cast<float>(drawableH_) - static_cast<float>(view_.y));
                const int id = touchId(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) Input::pointerDown(id, p);
                else if (e.type == SDL_FINGERMOTION) Input::pointerMove(id, p);
                else {
                    // Input must hear of the release under the old id before the finger is
                    // forgotten.
                    Input::pointerUp(id, p);
                    touches_.erase(e.tfinger.fingerId);
                }
                break;
            }
            default: break;
        }
    }
    // Picks up settings changed since the last call, even when there were no events.
    applySettings();
    return open;
}

float SdlFrontEnd::frameDelta() {
    if (offscreen_) return fixedDt_;  // runs repeat exactly
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - lastTick_) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Moved on before the clamp, so time cut from a long frame is dropped, not owed: a 3 s stall
    // yields one step of 0.1 s. The lower bound keeps the step above zero.
    lastTick_ = now;
    // A stall (a dragged window, a breakpoint) must not become one huge step.
    return static_cast<float>(std::clamp(dt, 0.0005, 0.1));
}

void SdlFrontEnd::present() {
    // Nothing is shown or waited for, so an offscreen run goes as fast as it can.
    if (offscreen_) return;
    renderer_->blitToWindow(drawableW_, drawableH_, view_.x, view_.y, view_.width, view_.height);
    SDL_GL_SwapWindow(window_);
    // Without a working vsync (virtual displays) hold the loop near 120 frames a second.
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - lastPresent_) / freq;
    // If 3 ms have passed, 8.33 - 3 = 5.33 ms remain and the cast cuts that to a 5 ms delay. With
    // vsync at 60 Hz about 16.7 ms have passed and there is no delay.
    if (spent < 1.0 / 120.0) SDL_Delay(static_cast<Uint32>((1.0 / 120.0 - spent) * 1000.0));
    // Read again after the delay, so the wait is not counted as time spent on the next frame.
    lastPresent_ = SDL_GetPerformanceCounter();
}

// Makes the context current because reading pixels needs it, and renders a frame first if there is
// none yet. The size written to width and height is the renderer's.
bool SdlFrontEnd::capture(std::vector<uint8_t>& rgba, int& width, int& height) {
    SDL_GL_MakeCurrent(window_, gl_);
    if (!renderer_->hasFrame()) RenderSystem::get().renderNow();
    return renderer_->readPixels(rgba, width, height);
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd(bool offscreen, float fixedDt) { return SdlFrontEnd::create(offscreen, fixedDt); }

}  // namespace kerb
