/*
 * Polls the ad layer, the rate prompt, the unopened link and the failed scene load, and copies
 * what it finds into one tree of UI objects. sync() drives it: it calls build() once there is
 * something to show, then looks parts up by path and sets their visibility and text. Data flows
 * one way, since buttons only call back into the owner of the state and the panel changes when the
 * next sync() reads that state again. The exception is guardTaps(), which stamps guardFrom_ and
 * raises a guard at once; sync() later takes it down by the clock.
 */
#include "platform/services/AdOverlay.h"

#include "platform/core/Application.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/services/AdMediation.h"
#include "platform/services/RatePrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace kerb {

namespace {

// The stand-in advert each network "serves": a colour and a product line.
struct Advert {
    const char* network;
    vec4 color;
    const char* caption;
};
constexpr Advert kAdverts[] = {
    {"AdMob", {0.86f, 0.27f, 0.22f, 1.f}, "GripMax Tyres\nHold the line in every corner"},
    {"EngineAds", {0.18f, 0.49f, 0.80f, 1.f}, "Skyline Racer 2\nFree to play today"},
    {"ironSource", {0.95f, 0.61f, 0.13f, 1.f}, "Rapid Rust Shield\nYour paint, ten winters on"},
    {"Facebook", {0.24f, 0.35f, 0.60f, 1.f}, "Pocket Garage\nTune it, paint it, race it"},
    {"AppLovin", {0.20f, 0.62f, 0.38f, 1.f}, "FuelLite Energy\nZero sugar, full throttle"},
};
// Doubles as the card's starting colour in build(), before sync() has an ad to show.
const Advert kUnknownAdvert{"", {0.45f, 0.45f, 0.50f, 1.f}, "Your product here"};

// The match is exact, case included, and anything else falls back to kUnknownAdvert. The result
// refers to static data, so callers may hold on to it.
const Advert& advertOf(const std::string& network) {
    for (const Advert& a : kAdverts)
        if (network == a.network) return a;
    return kUnknownAdvert;
}

// Where both anchors are equal, size is the real size; where they differ, it is added to the span
// between them. Anchors 0 to 1 across with a width of -32 therefore give the parent's width less
// 32.
RectTransform* rect(Object& o, vec2 anchorMin, vec2 anchorMax, vec2 pivot, vec2 pos, vec2 size) {
    auto* r = o.addComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
}

Object& node(const char* name, Object& parent) { return *World::get().createObject(name, &parent); }

// Fills the parent (plus `inset` units cut off each side when negative).
Object& stretched(const char* name, Object& parent, float inset = 0.f) {
    // A positive inset shrinks the child: 4 gives a sizeDelta of -8, which with a centred pivot is
    // 4 units in from each edge.
    Object& o = node(name, parent);
    rect(o, vec2(0.f), vec2(1.f), vec2(0.5f), vec2(0.f), vec2(-2.f * inset));
    return o;
}

// Pointer catching does not depend on colour, which is how the fully clear guards in build() can
// still block taps.
Image* image(Object& o, vec4 color, bool catchesPointer = true) {
    auto* i = o.addComponent<Image>();
    i->color = color;
    i->raycastTarget = catchesPointer;
    return i;
}

Text* label(Object& o, int size, vec4 color, TextAnchor align = TextAnchor::MiddleCenter, bool bold = false) {
    auto* t = o.addComponent<Text>();
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    t->bold = bold;
    return t;
}

Button& button(const char* name, Object& parent, vec2 anchor, vec2 pos, vec2 size, vec4 color, const char* caption,
               std::function<void()> onClick) {
    // The pivot is the centre, so pos places the button's middle relative to the anchor. The
    // caption lives in a child named "Label", and sync() relies on that path to reword buttons.
    Object& o = node(name, parent);
    rect(o, anchor, anchor, vec2(0.5f), pos, size);
    image(o, color, true);
    auto* b = o.addComponent<Button>();
    b->onClick.addListener(std::move(onClick));
    Object& l = stretched("Label", o);
    label(l, 16, vec4(1.f), TextAnchor::MiddleCenter, true)->text = caption;
    return *b;
}

const vec4 kWhite{1.f}, kDim{0.8f, 0.8f, 0.85f, 1.f};

// A dialog: a backdrop over the whole screen (taking every pointer) and a box of `size` in its
// middle with a bold title along the top; returns the box.
Object& dialogBox(const char* name, Object& root, vec2 size, float dim, int titleSize, float titleHeight,
                  const char* title = "") {
    // The backdrop carries the dialog's name and holds the box, so switching that one object shows
    // or hides the whole dialog, and its contents are found under "<name>/Box/".
    Object& backdrop = stretched(name, root);
    image(backdrop, {0.f, 0.f, 0.f, dim});
    Object& box = node("Box", backdrop);
    rect(box, vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(0.f), size);
    image(box, {0.15f, 0.16f, 0.19f, 1.f});
    Object& heading = node("Title", box);
    rect(heading, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -16.f}, {-32.f, titleHeight});
    label(heading, titleSize, kWhite, TextAnchor::MiddleCenter, true)->text = title;
    return box;
}

// Takes null so that callers can pass the result of part() straight in.
void setText(Object* o, const std::string& s) {
    if (!o) return;
    if (Text* t = o->getComponent<Text>()) t->text = s;
}

// sync() runs every frame, so setActive() is called only when the object's own flag really
// changes.
void setShown(Object* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

AdOverlay& AdOverlay::get() {
    static AdOverlay overlay;
    return overlay;
}

// Gives nullptr while there is no root, so the queries below answer false before anything has been
// built.
Object* AdOverlay::part(const char* path) const {
    Object* r = root_.get();
    return r ? r->findChild(path) : nullptr;
}

// Reads the UI and not the layer, so after an ad ends this stays true until the next sync() hides
// the panel.
bool AdOverlay::fullScreenShown() const {
    Object* o = part("FullScreen");
    return o && o->activeInHierarchy();
}

// Restarts the time window of both guards. The full-screen guard goes up here without waiting for
// sync(); the one over Close's corner is raised by sync() from the same time stamp.
void AdOverlay::guardTaps() {
    guardFrom_ = Time::realtime();
    setShown(part("TapGuard"), true);
}

bool AdOverlay::tapGuardShown() const {
    Object* o = part("TapGuard");
    return o && o->activeInHierarchy();
}

bool AdOverlay::closeGuardShown() const {
    Object* o = part("CloseGuard");
    return o && o->activeInHierarchy();
}

bool AdOverlay::linkDialogShown() const {
    Object* o = part("LinkDialog");
    return o && o->activeSelf();
}

bool AdOverlay::loadFailedShown() const {
    Object* o = part("LoadFailed");
    return o && o->activeSelf();
}

bool AdOverlay::bannerShown() const {
    Object* o = part("Banner");
    return o && o->activeInHierarchy();
}

bool AdOverlay::ratePromptShown() const {
    Object* o = part("RatePrompt");
    return o && o->activeInHierarchy();
}

std::pair<vec2, vec2> AdOverlay::bannerScreenRect(BannerPosition position, BannerSize size) {
    // The overlay canvas keeps a canvas's defaults.
    const float s = Canvas::scaleFor(Canvas::kDefaultReference, Canvas::kDefaultMatch);
    const float w = static_cast<float>(Application::screenWidth()), h = static_cast<float>(Application::screenHeight());
    // Worked out from the screen size alone, so it needs no built objects. On a 1600 x 960 screen
    // the scale is 2 and a standard banner is 640 x 100 pixels: x runs from 480 to 1120, and y
    // from 860 to 960 at the top or 0 to 100 at the bottom.
    const vec2 px = bannerSize(size) * s;
    const float y0 = position == BannerPosition::Top ? h - px.y : 0.f;
    return {{(w - px.x) * 0.5f, y0}, {(w + px.x) * 0.5f, y0 + px.y}};
}

void AdOverlay::reset() {
    // Only the reference is dropped here; the next sync() with something to show builds a new
    // tree.
    root_ = ObjectRef();
    guardFrom_ = -1.0;
    // Starts from the layer's present count, so ads that timed out earlier do not raise the guard
    // on the first sync().
    timedOutSeen_ = AdMediation::instance().timedOut();
    // The prompt is not reset with the world: one left up by an earlier run is not this one's.
    stalePrompt_ = RatePrompt::instance().isShowing();
}

// Panels are not hidden here because sync() sets the visibility of each one right after this
// returns. The names and nesting must match the paths used by sync() and the queries. Later
// children lie over earlier ones, for drawing and for pointers.
void AdOverlay::build() {
    World& w = World::get();
    Object& root = *w.createObject("AdOverlay");
    root.keepAcrossScenes();
    auto* canvas = root.addComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    root_ = ObjectRef(&root);

    // Children in draw order: the full-screen ad last, over the rate prompt if both are up.
    Object& banner = node("Banner", root);
    // Starting values only: sync() sets the anchors, pivot and size from the banner that is
    // showing.
    rect(banner, {0.5f, 1.f}, {0.5f, 1.f}, {0.5f, 1.f}, vec2(0.f), bannerSize(BannerSize::Standard));
    image(banner, {0.12f, 0.12f, 0.14f, 0.95f});
    label(stretched("Label", banner, 4.f), 14, kDim);

    Object& box = dialogBox("RatePrompt", root, {420.f, 220.f}, 0.6f, 26, 36.f, "Rate Kerbline");
    Object& message = node("Message", box);
    rect(message, {0.f, 0.5f}, {1.f, 0.5f}, vec2(0.5f), {0.f, 10.f}, {-40.f, 60.f});
    label(message, 16, kDim)->text = "Enjoying the drive? A rating helps us keep the roads coming.";
    // The click handlers outlive this call, so they refer to the shared prompt object and not to
    // anything local.
    RatePrompt& prompt = RatePrompt::instance();
    const vec2 bottom{0.5f, 0.f};
    // The three buttons are 116 wide with centres 130 apart, which leaves gaps of 14 and a margin
    // of 22 at each side of the 420 wide box.
    button("RateNowButton", box, bottom, {-130.f, 40.f}, {116.f, 40.f}, {0.20f, 0.62f, 0.38f, 1.f}, "Rate now",
           [&prompt] { prompt.rateNow(); });
    button("LaterButton", box, bottom, {0.f, 40.f}, {116.f, 40.f}, {0.30f, 0.32f, 0.38f, 1.f}, "Later",
           [&prompt] { prompt.remindLater(); });
    button("NeverButton", box, bottom, {130.f, 40.f}, {116.f, 40.f}, {0.30f, 0.32f, 0.38f, 1.f}, "Never",
           [&prompt] { prompt.never(); });

    Object& linkBox = dialogBox("LinkDialog", root, {480.f, 200.f}, 0.6f, 22, 32.f, "Open this address in a browser");
    Object& address = node("Address", linkBox);
    rect(address, {0.f, 0.5f}, {1.f, 0.5f}, vec2(0.5f), {0.f, 8.f}, {-32.f, 56.f});
    label(address, 16, {1.f, 0.85f, 0.45f, 1.f});
    // The click only clears the link; the dialog goes when sync() finds the link empty.
    button("OkButton", linkBox, {0.5f, 0.f}, {0.f, 36.f}, {120.f, 40.f}, {0.30f, 0.32f, 0.38f, 1.f}, "OK",
           [] { Application::dismissUnopenedLink(); });

    // A scene that could not be loaded: said plainly, with the way back (over any stuck
    // loading panel, which the scene cannot take down itself).
    Object& failedBox = dialogBox("LoadFailed", root, {520.f, 240.f}, 0.75f, 22, 32.f);
    Object& failedMessage = node("Message", failedBox);
    // Measured down from the box's top, the title ends at 48 (16 + 32), this message takes 54 to
    // 98, the detail 100 to 152 and the button 184 to 224. Making one taller means moving the
    // next.
    rect(failedMessage, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -54.f}, {-40.f, 44.f});
    label(failedMessage, 16, kDim)->text = "Its files are missing or damaged. Reinstalling the game puts them back.";
    Object& failedDetail = node("Detail", failedBox);
    rect(failedDetail, {0.f, 0.5f}, {1.f, 0.5f}, vec2(0.5f), {0.f, -6.f}, {-40.f, 52.f});
    label(failedDetail, 12, {1.f, 0.85f, 0.45f, 1.f});
    // The handler is the same for both captions sync() may put on this button; SceneManager
    // decides what leaving means.
    button("BackButton", failedBox, {0.5f, 0.f}, {0.f, 36.f}, {140.f, 40.f}, {0.30f, 0.32f, 0.38f, 1.f}, "MENU",
           [] { SceneManager::get().leaveFailure(); });

    Object& full = stretched("FullScreen", root);
    image(full, {0.02f, 0.02f, 0.03f, 0.94f});
    Object& title = node("Title", full);
    rect(title, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -14.f}, {-200.f, 30.f});
    label(title, 20, kWhite, TextAnchor::MiddleCenter, true);
    Object& card = node("Card", full);
    rect(card, vec2(0.5f), vec2(0.5f), vec2(0.5f), {0.f, 6.f}, {440.f, 260.f});
    // The card lets pointers through because the full-screen image behind it already catches them.
    image(card, kUnknownAdvert.color, false);
    label(stretched("Caption", card, 20.f), 30, kWhite, TextAnchor::MiddleCenter, true);
    Object& countdown = node("Countdown", full);
    rect(countdown, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {16.f, 14.f}, {220.f, 28.f});
    label(countdown, 16, kDim, TextAnchor::MiddleLeft);
    Object& hint = node("Hint", full);
    rect(hint, {0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 14.f}, {360.f, 28.f});
    label(hint, 15, {1.f, 0.75f, 0.35f, 1.f});
    AdMediation& layer = AdMediation::instance();
    // A rewarded video closed here ends early: the layer reports it as not watched.
    button("CloseButton", full, {1.f, 1.f}, kClosePosition, kCloseSize, {0.25f, 0.25f, 0.28f, 1.f}, "Close",
           [this, &layer] {
               // Closing by hand is guarded here, while an ad that runs out is noticed in sync().
               // The guard goes up within the same click, while the panel is still there, so there
               // is no gap in which a second tap reaches the screen below.
               layer.closeFullScreen();
               guardTaps();
           });

    // Must come after FullScreen to lie above it, and starts hidden because it would otherwise
    // swallow every tap unseen.
    Object& guard = stretched("TapGuard", root);
    image(guard, vec4(0.f), true);
    guard.setActive(false);
    // Wider than Close itself: a hurried tap lands a little off it.
    Object& closeGuard = node("CloseGuard", root);
    // Shares Close's centre and adds 20 units at each side and 14 above and below. Close ends 12
    // units from the screen's edges, so this 148 x 64 area reaches past the corner and leaves no
    // strip open there.
    rect(closeGuard, vec2(1.f), vec2(1.f), vec2(0.5f), kClosePosition, kCloseSize + vec2(40.f, 28.f));
    image(closeGuard, vec4(0.f), true);
    closeGuard.setActive(false);
}

void AdOverlay::sync() {
    const AdMediation& layer = AdMediation::instance();
    const FullScreenAd& ad = layer.fullScreen();
    const BannerAd& banner = layer.banner();
    const bool promptUp = RatePrompt::instance().isShowing();
    // A prompt left over from before reset() is ignored until it has been seen down once; the next
    // one to appear counts as new.
    if (!promptUp) stalePrompt_ = false;
    const bool rate = promptUp && !stalePrompt_;
    const std::string& link = Application::unopenedLink();
    const SceneManager& scenes = SceneManager::get();
    const std::optional<LoadFailure>& failure = scenes.loadFailure();
    if (!root_.get()) {
        // With nothing to show and nothing built, no objects are added to the world.
        if (!ad.active && !banner.visible && !rate && link.empty() && !failure) return;
        build();
    }
    setShown(part("LinkDialog"), !link.empty());
    if (!link.empty()) setText(part("LinkDialog/Box/Address"), link);
    setShown(part("LoadFailed"), failure.has_value());
    if (failure) {
        setText(part("LoadFailed/Box/Title"), "Could not open " + failure->scene);
        // The loader's line names the file, the object and the field; long ones are cut.
        constexpr size_t kDetail = 160;
        // A reason of 200 characters becomes its first 157 and three dots, 160 in all; one of
        // exactly 160 is kept whole.
        setText(part("LoadFailed/Box/Detail"),
                failure->why.size() > kDetail ? failure->why.substr(0, kDetail - 3) + "..." : failure->why);
        setText(part("LoadFailed/Box/BackButton/Label"), scenes.failureQuits() ? "QUIT" : "MENU");
    }

    Object* bannerObj = part("Banner");
    setShown(bannerObj, banner.visible);
    if (banner.visible && bannerObj) {
        if (auto* r = bannerObj->getComponent<RectTransform>()) {
            const float y = banner.position == BannerPosition::Top ? 1.f : 0.f;
            // Anchor and pivot share the same edge, so with the zero offset from build() the strip
            // sits flush against it. This has to agree with bannerScreenRect().
            r->anchorMin = r->anchorMax = r->pivot = vec2(0.5f, y);
            r->sizeDelta = bannerSize(banner.size);
        }
        // One line: the network and the product's name.
        const std::string caption = advertOf(banner.network).caption;
        // A caption without a line break is used whole, since find() then gives npos: an unlisted
        // network X reads "X ad  |  Your product here".
        setText(part("Banner/Label"), banner.network + " ad  |  " + caption.substr(0, caption.find('\n')));
    }

    setShown(part("RatePrompt"), rate);

    Object* full = part("FullScreen");
    setShown(full, ad.active);
    // Comparing counts catches an ad that ran out at any moment since the last sync(), and several
    // at once still start one guard. The count is then taken over even if it went down, so a later
    // rise is still seen.
    if (layer.timedOut() > timedOutSeen_) guardTaps();
    timedOutSeen_ = layer.timedOut();
    // Stays at -1 when no guard was ever started, which keeps both guards down.
    const double since = guardFrom_ >= 0.0 ? Time::realtime() - guardFrom_ : -1.0;
    // Both guards lie above the full-screen panel, so a new ad opening within the window takes
    // them down; otherwise its own Close could not be pressed. With no ad up, 0.7 s after the last
    // one this guard is gone and the corner one remains until 1 s.
    setShown(part("TapGuard"), !ad.active && since >= 0.0 && since < kTapGuardSeconds);
    setShown(part("CloseGuard"), !ad.active && since >= 0.0 && since < kCloseGuardSeconds);
    if (!ad.active || !full) return;
    const bool rewarded = ad.kind == AdKind::Rewarded;
    const Advert& advert = advertOf(ad.network);
    setText(part("FullScreen/Title"), ad.network + "  -  " + (rewarded ? "Rewarded video" : "Interstitial"));
    if (Object* card = part("FullScreen/Card"))
        if (Image* img = card->getComponent<Image>()) img->color = advert.color;
    setText(part("FullScreen/Card/Caption"), advert.caption);
    // Rounds up, so 0.2 s left still reads 1 and 0 appears only when the time is used up; a
    // negative remainder also reads 0.
    const int left = static_cast<int>(std::ceil(std::max(0.f, ad.secondsLeft)));
    setText(part("FullScreen/Countdown"), (rewarded ? "Reward in " : "Closes in ") + std::to_string(left) + " s");
    setText(part("FullScreen/CloseButton/Label"), rewarded ? "Skip" : "Close");
    // The panel is reused, so the empty text wipes the hint a rewarded video left behind.
    setText(part("FullScreen/Hint"), rewarded ? "Skip now and the reward is lost" : "");
}

}  // namespace kerb
