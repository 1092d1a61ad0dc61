// The driving HUDs at a wide and a narrow screen: no two HUD parts cover each other, nothing
// sits in the sightline straight ahead where the distant gate shows, the chase view's arrow
// stays clear of both, the tutorial's prompts leave the controls they teach (and SKIP TUTORIAL)
// in sight and within reach, and the career countdown keeps off the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/core/Mesh.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

// Starts inside out, so the first add() sets both corners. A Rect that never got a point, or only
// one, counts as empty().
struct Rect {
    vec2 lo{1e9f}, hi{-1e9f};
    void add(vec2 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); }
    bool empty() const { return hi.x <= lo.x || hi.y <= lo.y; }
    vec2 centre() const { return (lo + hi) * 0.5f; }
};

// A pixel of slack: neighbours may touch.
bool overlap(const Rect& a, const Rect& b) {
    // Both axes must overlap by more than a pixel. With a ending at x = 100, a b starting at 99.5
    // is apart, while one starting at 98 overlaps in x. An untouched Rect overlaps nothing, so
    // callers must rule out empty ones first or the check passes without testing anything.
    return a.lo.x < b.hi.x - 1.f && b.lo.x < a.hi.x - 1.f && a.lo.y < b.hi.y - 1.f && b.lo.y < a.hi.y - 1.f;
}

std::string show(const Rect& r) {
    return "[" + std::to_string(int(r.lo.x)) + "," + std::to_string(int(r.lo.y)) + " .. " + std::to_string(int(r.hi.x)) +
           "," + std::to_string(int(r.hi.y)) + "]";
}

struct Screen {
    int w, h;
};
constexpr Screen kScreens[] = {{1280, 720}, {800, 600}};

class HudLayoutTest : public ShippedScenesTest {
protected:
    // Input and screen size are global, so both are put back before the base class cleans up;
    // otherwise the 800x600 pass would leak into later tests.
    void TearDown() override {
        Input::reset();
        Application::setScreenSize(1280, 720);
        ShippedScenesTest::TearDown();
    }
    // Tests use this to reach prompts that are not up yet, so inactive objects have to be found
    // too. The result is null when nothing has that path.
    static Object* find(const std::string& path) { return world().findByPath(path, true); }
    // Screen pixels (origin bottom-left) of a UI object's rectangle.
    static Rect uiRect(const std::string& path) {
        Rect r;
        Object* o = find(path);
        EXPECT_TRUE(o) << path;
        // A fatal ASSERT cannot be used in a function that returns a value. The missing path is
        // reported once above, and the empty Rect then overlaps nothing, so no misleading
        // follow-up failures appear.
        if (!o) return r;
        const UiFrame f = ui::frameOf(*o);
        r.add(f.toScreenPoint(f.min));
        r.add(f.toScreenPoint(f.min + f.size));
        return r;
    }
    // Screen pixels of what `o` and its children draw, as the camera sees it; empty when behind.
    static Rect seen(const Camera& cam, const Object& o) {
        Rect r;
        std::vector<const Object*> parts{&o};
        // Walks the tree breadth first while the list grows. It goes by index because push_back
        // may move the elements and would invalidate iterators.
        for (size_t i = 0; i < parts.size(); ++i) {
            const Object* p = parts[i];
            // An inactive child is left out with everything below it. The starting object's own
            // active flag is not checked.
            for (size_t k = 0; k < p->childCount(); ++k)
                if (p->child(k)->activeSelf()) parts.push_back(p->child(k));
            MeshFilter* f = const_cast<Object*>(p)->getComponent<MeshFilter>();
            if (!f || !f->mesh()) continue;
            const Bounds& b = f->mesh()->bounds;
            // The three low bits of c pick the sign on x, y and z, which gives the eight box
            // corners: c = 5 is +x, -y, +z. The result encloses the projected boxes, so it can be
            // larger than the visible shape but not smaller than it.
            for (int c = 0; c < 8; ++c) {
                const vec3 corner = b.center + b.extents * vec3(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f);
                const vec3 s = cam.worldToScreenPoint(vec3(p->localToWorld() * vec4(corner, 1.f)));
                // Points at or behind the camera do not project to a usable pixel, so a single
                // such corner makes the whole object count as not seen. Callers assert that the
                // result is not empty.
                if (s.z <= 0.1f) return Rect{};
                r.add(vec2(s));
            }
        }
        return r;
    }
    // Straight ahead of the view, round the road's vanishing point (more above it than below),
    // where a gate far down the road shows.
    static Rect sightline(const Camera& cam, Screen s) {
        // Flattening the heading keeps the camera's pitch from moving the target point up or down.
        // The view must not point straight down or up, as the flattened vector would then have no
        // length to normalize.
        vec3 ahead = cam.object().forward();
        ahead.y = 0.f;
        const vec3 far = cam.object().position() + glm::normalize(ahead) * 300.f - vec3(0.f, 1.f, 0.f);
        const vec3 p = cam.worldToScreenPoint(far);
        // All margins scale with screen height. At 720 the box is about 173 pixels wide, reaching
        // 58 below the point and 144 above it; at 600 it is 144 wide, 48 below and 120 above.
        const float half = 0.12f * float(s.h);
        return Rect{{p.x - half, p.y - 0.08f * s.h}, {p.x + half, p.y + 0.2f * s.h}};
    }
    // Both lookups are dereferenced, so a scene with a "Main Camera" has to be loaded before this
    // is called.
    static const Camera& chase() { return *find("Main Camera")->getComponent<Camera>(); }
    // Measures each part once, then compares each pair once, since j starts after i. The 12
    // tutorial parts give 66 pairs and the 15 free-roam parts give 105.
    static void expectApart(const std::vector<std::string>& parts, const std::string& hud) {
        std::vector<Rect> rects;
        for (const std::string& p : parts) rects.push_back(uiRect(hud + "/" + p));
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(overlap(rects[i], rects[j]))
                    << parts[i] << " " << show(rects[i]) << " covers " << parts[j] << " " << show(rects[j]);
    }
    // A view's arrow: visible, clear of the HUD, below the sightline.
    static void expectArrowClear(Screen s, const std::vector<std::string>& parts, const std::string& view = "Main Camera") {
        const Camera* cam = find(view)->getComponent<Camera>();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
        ASSERT_TRUE(cam);
        const Rect arrow = seen(*cam, *find(view + "/EndPointArrow/Look"));
        ASSERT_FALSE(arrow.empty());
        // The arrow must be taller than 57.6 pixels on the 720 screen and 48 on the 600 one.
        EXPECT_GT(arrow.hi.y - arrow.lo.y, 0.08f * s.h) << "big enough to read " << show(arrow);
        // Uses the sightline of the view that was passed in, because the dash cam looks from a
        // different place than the chase camera.
        EXPECT_FALSE(overlap(arrow, sightline(*cam, s))) << "arrow " << show(arrow) << " over the road ahead " << show(sightline(*cam, s));
        for (const std::string& p : parts)
            EXPECT_FALSE(overlap(arrow, uiRect("CareerHUD/" + p))) << "arrow " << show(arrow) << " covers " << p;
    }
};

// Paths are relative to CareerHUD. A part added to the HUD is only checked once it is listed here
// or in the free-roam list below.
const std::vector<std::string> kTutorialHud = {
    "Gauges/NitroBar", "Gauges/Speedometer", "Points",          "Title",          "PauseButton",
    "CameraButton",    "ResetButton",        "SkipButton",      "nitrobutton",    "controls/Accelerator",
    "controls/Brake",  "controls/SteeringWheel"};
const std::vector<std::string> kFreeHud = {
    "Gauges/NitroBar", "Gauges/Speedometer", "Points",      "GateDistance", "Hint",
    "KeysHint",        "TutorialPoints",     "PauseButton", "CameraButton", "ResetButton",
    "SkipButton",      "nitrobutton",        "controls/Accelerator", "controls/Brake", "controls/SteeringWheel"};

TEST_F(HudLayoutTest, TutorialHudLeavesTheRoadAheadAndTheControlsInSight) {
    for (const Screen s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // Set before the load, so the scene comes up at this size and is not resized while
        // running.
        Application::setScreenSize(s.w, s.h);
        ASSERT_TRUE(SceneManager::get().loadNow("Tutorial").ok());
        frames(2);
        expectApart(kTutorialHud, "CareerHUD");
        for (const std::string& p : kTutorialHud)
            EXPECT_FALSE(overlap(uiRect("CareerHUD/" + p), sightline(chase(), s))) << p << " over the road ahead";
        // The first gates down the road, as the drive starts.
        const Camera* cam = find("Main Camera")->getComponent<Camera>();
        for (const char* g : {"Markers/BrakeGate", "Markers/SteerGate"}) {
            const Rect gate = seen(*cam, *find(g));
            // An empty Rect would pass every overlap check below, so a gate out of view has to
            // fail here.
            ASSERT_FALSE(gate.empty()) << g;
            for (const std::string& p : kTutorialHud)
                EXPECT_FALSE(overlap(uiRect("CareerHUD/" + p), gate)) << p << " hides " << g << " " << show(gate);
        }
        expectArrowClear(s, kTutorialHud);

        // Each prompt's panel leaves the buttons it talks about, and the way out, uncovered.
        for (const char* prompt : {"Accelerate", "Brake", "Steer", "Nitro"}) {
            SCOPED_TRACE(prompt);
            // The panel is measured whether or not its prompt is showing, so the four can be
            // checked without driving through the tutorial.
            const Rect panel = uiRect(std::string("CareerHUD/Prompts/") + prompt + "/Panel");
            for (const std::string& p : kTutorialHud) {
                if (p == "Gauges/Speedometer") continue;  // under the dim backdrop with the road
                EXPECT_FALSE(overlap(panel, uiRect("CareerHUD/" + p))) << "the panel covers " << p;
            }
        }
    }
}

TEST_F(HudLayoutTest, SkipTutorialCanBeClickedWhileTheFirstPromptIsUp) {
    for (const Screen s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Application::setScreenSize(s.w, s.h);
        // The pass before leaves this at 1, as checked at the end of the loop. Without the reset,
        // the second screen size would not prove that the click writes it.
        keys::TutorialDone.write(0);
        ASSERT_TRUE(SceneManager::get().loadNow("Tutorial").ok());
        // Waits up to 360 frames and stops as soon as the prompt is up; the ASSERT below catches a
        // wait that ran out.
        for (int k = 0; k < 60 * 6 && !find("CareerHUD/Prompts/Accelerate")->activeInHierarchy(); ++k) frames(1);
        ASSERT_TRUE(find("CareerHUD/Prompts/Accelerate")->activeInHierarchy());
        const vec2 at = uiRect("CareerHUD/SkipButton").centre();
        Object* hit = UiSystem::get().raycast(at);
        bool onSkip = false;
        // The ray may hit a child of the button, such as its label, so the parents are climbed
        // until the button itself turns up. If nothing was hit, the loop does not run and onSkip
        // stays false.
        for (Object* o = hit; o && !onSkip; o = o->parent()) onSkip = o == find("CareerHUD/SkipButton");
        EXPECT_TRUE(onSkip) << "the prompt's backdrop takes the click: " << (hit ? hit->path() : "nothing");
        // The layout rectangles are in screen pixels from the bottom left, while the pointer calls
        // take window coordinates. Press and release at the same point make the click.
        const vec2 window = ui::windowFromScreenPoint(at);
        Input::pointerDown(0, window);
        Input::pointerUp(0, window);
        // The scene change may take a few frames, so up to ten are allowed before the check.
        for (int k = 0; k < 10 && SceneManager::get().activeScene() != "FreeMode"; ++k) frames(1);
        EXPECT_EQ(SceneManager::get().activeScene(), "FreeMode");
        EXPECT_EQ(keys::TutorialDone.read(), 1);
    }
}

TEST_F(HudLayoutTest, FreeRoamHudLeavesTheRoadAheadInSight) {
    for (const Screen s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Application::setScreenSize(s.w, s.h);
        ASSERT_TRUE(SceneManager::get().loadNow("FreeMode").ok());
        frames(2);
        find("CareerHUD/TutorialPoints")->setActive(true);  // up for a while after the tutorial
        expectApart(kFreeHud, "CareerHUD");
        for (const std::string& p : kFreeHud)
            EXPECT_FALSE(overlap(uiRect("CareerHUD/" + p), sightline(chase(), s))) << p << " over the road ahead";
        expectArrowClear(s, kFreeHud);
        // Near chase, then the dash cam, which rides in the car.
        auto* manager = world().findComponent<FreeModeGameManager>();
        // Both pointers are dereferenced below, so the test stops here if either is missing.
        ASSERT_TRUE(manager && manager->cameradash.get());
        manager->switchCameraFunction();
        manager->switchCameraFunction();
        frames(2);
        const Object* dash = manager->cameradash.get();
        ASSERT_TRUE(dash->activeInHierarchy());
        // The dash cam is passed by its full path, since the helper looks for EndPointArrow/Look
        // beneath whichever view it is given.
        expectArrowClear(s, kFreeHud, dash->path());
    }
}

TEST_F(HudLayoutTest, CareerCountdownKeepsOffTheCarAndTheClock) {
    for (const Screen s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Application::setScreenSize(s.w, s.h);
        // Written before the load, so GamePlay starts with these values already stored.
        keys::Level.write(1);
        keys::modeSelect.write(1);
        keys::info.write(1);
        ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(30);
        // The countdown must still be up after the 30 frames, or its position would say nothing
        // about what the player sees.
        ASSERT_TRUE(find("CareerHUD/counter")->activeInHierarchy());
        const Object* car = world().findWithTag("Player");
        ASSERT_TRUE(car);
        // Encloses the bounds of every active mesh under the car, so the countdown is kept clear
        // of a box somewhat larger than the body.
        const Rect body = seen(*find("Main Camera")->getComponent<Camera>(), *car);
        ASSERT_FALSE(body.empty());
        const Rect counter = uiRect("CareerHUD/counter");
        EXPECT_FALSE(overlap(counter, body)) << "countdown " << show(counter) << " over the car " << show(body);
        for (const char* p : {"Timer", "PauseButton", "Gauges/Speedometer", "controls/SteeringWheel", "controls/Brake",
                              "controls/Accelerator"})
            EXPECT_FALSE(overlap(counter, uiRect(std::string("CareerHUD/") + p))) << "countdown covers " << p;
    }
}

}  // namespace
}  // namespace kerb::test
