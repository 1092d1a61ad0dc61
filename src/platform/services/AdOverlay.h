#pragma once
// Puts the ad stand-ins on the screen: the full-screen ad (interstitial or rewarded video) over
// every scene, the banner strip and the rate prompt dialog. The mediation layer and the prompt
// only keep state; this mirrors it into a UI tree of its own, built the first time anything is
// shown and kept across scenes from then on. The full-screen ad and the rate prompt take every
// pointer (their backdrops cover the screen on a canvas above all others); the banner takes
// only taps on itself. For a moment after a full-screen ad goes by itself (its time ran out) or
// by its Close button, a clear guard still takes every pointer: a tap meant for Close that
// arrives as the ad times out, or a second tap on Close, must not press what lies under it.
// Where Close stood the guard stays longer: a player who saw "Closes in 1 s" and went for Close
// taps there most of a second after the ad has gone, and the screen under it often has its own
// button in that corner (the showroom's "+ FREE" opens a rewarded video).
//
// Objects, by path:
//   AdOverlay                                   the canvas (sortingOrder kSortingOrder)
//   AdOverlay/Banner, AdOverlay/Banner/Label
//   AdOverlay/RatePrompt/Box/{Title, Message, RateNowButton, LaterButton, NeverButton}
//   AdOverlay/LinkDialog/Box/{Title, Address, OkButton}   a link the system could not open
//   AdOverlay/LoadFailed/Box/{Title, Message, Detail, BackButton}   a scene that could not be
//                                               loaded (SceneManager::loadFailure); MENU or QUIT
//   AdOverlay/FullScreen/{Title, Card/Caption, Countdown, CloseButton/Label, Hint}
//   AdOverlay/TapGuard                          up for kTapGuardSeconds after a full-screen ad
//   AdOverlay/CloseGuard                        over Close's corner, up for kCloseGuardSeconds
#include <utility>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/services/AdMediation.h"
#include "platform/core/World.h"

namespace kerb {

class Object;

class AdOverlay {
public:
    /// Above every scene canvas and the game-services screen.
    static constexpr int kSortingOrder = 1000;
    /// Seconds of real time the tap guard stays after a full-screen ad.
    static constexpr double kTapGuardSeconds = 0.5;
    /// Seconds of real time the corner where Close stood stays guarded.
    static constexpr double kCloseGuardSeconds = 1.0;
    /// Where Close sits on the full-screen ad: from the top-right corner, canvas units.
    static constexpr vec2 kClosePosition{-66.f, -30.f}, kCloseSize{108.f, 36.f};

    static AdOverlay& get();

    /// The banner strip's size in canvas units (the overlay canvas is laid out for 800 x 480).
    static vec2 bannerSize(BannerSize size) { return {320.f, size == BannerSize::Large ? 90.f : 50.f}; }
    /// Where a banner of `size` at `position` sits on the screen now: screen points (pixels,
    /// origin bottom-left), min and max corners, whether or not one is up.
    static std::pair<vec2, vec2> bannerScreenRect(BannerPosition position, BannerSize size);

    /// Mirrors the layer's and the prompt's state into the UI now (building it when first
    /// needed). Runs at the start and the end of every frame.
    void sync();
    /// The overlay's root object, nullptr until something has been shown.
    Object* root() const { return root_.get(); }
    /// Whether the full-screen panel, the banner strip or the rate dialog is up.
    bool fullScreenShown() const;
    bool bannerShown() const;
    bool ratePromptShown() const;
    bool linkDialogShown() const;
    bool loadFailedShown() const;
    bool tapGuardShown() const;
    bool closeGuardShown() const;

    /// A fresh run (tests): the overlay objects are gone with the world.
    void reset();

private:
    AdOverlay() = default;
    void build();
    Object* part(const char* path) const;

    ObjectRef root_;
    bool stalePrompt_ = false;
    void guardTaps();
    double guardFrom_ = -1.0;   // real time the tap guard went up; -1: never
    unsigned timedOutSeen_ = 0;  // the layer's count of timed-out ads, as of the last sync
};

}  // namespace kerb
