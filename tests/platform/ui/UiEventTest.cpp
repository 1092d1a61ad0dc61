// Layout, hit testing and the pointer event path of the UI, without any window or GL.
#include <cmath>
#include <fstream>
#include <sstream>

#include "UiTestScene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

namespace kerb::test {
namespace {

// Cuts the object list out of the menu fixture, loads it at 800x480 and checks layout, hit testing
// and pointer events on it. Tests either ask UiSystem::raycast directly, in screen points with the
// origin at the bottom left, or queue pointer events in Input through win() and run a frame to
// have them handled. Clicks and value changes write to Canvas/Label, so label() shows which
// control fired last. Several tests load a second canvas with sortingOrder 5, which puts it in
// front of the menu that stays loaded behind it.
std::string menuObjects() {
    std::ifstream in(std::string(KERB_SOURCE_DIR) + "/tests/fixtures/ui/menu.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    // Takes everything between the first '[' and the last ']', so the fixture must have no square
    // bracket before or after its objects array. If nothing was read, find gives npos, a wraps to
    // 0 and the result is empty.
    const size_t a = s.find('[') + 1, b = s.rfind(']');
    return s.substr(a, b - a);
}

// Needs Canvas/Label in the scene, since the lookup is dereferenced directly. The test that
// destroys the label reads the log instead.
std::string label() { return world().findByPath("Canvas/Label")->getComponent<Text>()->text; }

class UiEventTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(load(menuObjects()));
        frames(1);
    }
};

// The canvas matches the reference height, so a corner button stays in its corner and the
// centre one in the middle whatever the window's shape.
TEST_F(UiEventTest, HitTestingFollowsAnchorsAtEverySize) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{800, 480}, Case{1280, 720}, Case{1920, 1080}, Case{1024, 768}, Case{640, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // No frame runs between the resize and the raycasts, so hit testing has to pick up the new
        // size by itself.
        Application::setScreenSize(c.w, c.h);
        // Pixels per canvas unit. At 1920x1080 it is 2.25, so the corner button spans x 1672.5 to
        // 1897.5: the probe 12 units from the right edge (1893) is inside and the one 5 units from
        // it (1908.75) is outside.
        const float s = static_cast<float>(c.h) / 480.f;
        const float W = static_cast<float>(c.w), H = static_cast<float>(c.h);
        // Corner: 100x40 units, 10 units from the bottom-right edges; its caption child hit
        // counts as the caption.
        EXPECT_EQ(UiSystem::get().raycast({W - 12.f * s, 12.f * s})->name(), "Caption");
        EXPECT_EQ(UiSystem::get().raycast({W - 108.f * s, 48.f * s})->name(), "Caption");
        EXPECT_EQ(UiSystem::get().raycast({W - 5.f * s, 12.f * s})->name(), "Panel");
        EXPECT_EQ(UiSystem::get().raycast({W - 112.f * s, 12.f * s})->name(), "Panel");
        EXPECT_EQ(UiSystem::get().raycast({W - 12.f * s, 52.f * s})->name(), "Panel");
        // Middle: 200x60 units around the centre.
        EXPECT_EQ(UiSystem::get().raycast({W / 2 + 98.f * s, H / 2 + 28.f * s})->name(), "Middle");
        EXPECT_EQ(UiSystem::get().raycast({W / 2 + 102.f * s, H / 2})->name(), "Panel");
        // Top-left, and outside the window nothing.
        EXPECT_EQ(UiSystem::get().raycast({2.f, H - 2.f})->name(), "Lock");
        EXPECT_EQ(UiSystem::get().raycast({-1.f, -1.f}), nullptr);

        const auto corners = world().findByPath("Canvas/Corner")->getComponent<RectTransform>()->worldCorners();
        EXPECT_NEAR(corners[0].x, W - 110.f * s, 0.01f);  // bottom-left
        EXPECT_NEAR(corners[0].y, 10.f * s, 0.01f);
        EXPECT_NEAR(corners[2].x, W - 10.f * s, 0.01f);  // top-right
        EXPECT_NEAR(corners[2].y, 50.f * s, 0.01f);
    }
}

TEST_F(UiEventTest, ScaledAndTurnedParentsMoveTheHitArea) {
    Object* mid = world().findByPath("Canvas/Middle");
    mid->setLocalScale({0.5f, 0.5f, 1.f});
    // At half scale the button reaches 50 units from its centre instead of 100, so 90 misses it
    // and 45 still hits.
    EXPECT_EQ(UiSystem::get().raycast({400.f + 90.f, 240.f})->name(), "Panel");
    EXPECT_EQ(UiSystem::get().raycast({400.f + 45.f, 240.f})->name(), "Middle");
    // Back to full size first, so that the next two probes depend on the rotation alone.
    mid->setLocalScale({1.f, 1.f, 1.f});
    mid->setLocalEulerAngles({0.f, 0.f, 90.f});  // now 60 wide and 200 tall
    EXPECT_EQ(UiSystem::get().raycast({400.f, 240.f + 95.f})->name(), "Middle");
    EXPECT_EQ(UiSystem::get().raycast({400.f + 95.f, 240.f})->name(), "Panel");
}

TEST_F(UiEventTest, AClickNeedsTheReleaseOverTheSameButton) {
    // Down on the middle button, up on the corner one: neither clicks.
    Input::pointerDown(0, win({400, 240}));
    frames(1);
    EXPECT_TRUE(world().findByPath("Canvas/Middle")->getComponent<Button>()->isPressed());
    // The point (750, 30) lies in the corner button, which spans 690 to 790 by 10 to 50 at this
    // size. The release is therefore over a button, just not the pressed one.
    Input::pointerUp(0, win({750, 30}));
    frames(1);
    EXPECT_EQ(label(), "none");
    // Down and up on the same one, also when the pointer wandered off and came back.
    Input::pointerDown(0, win({400, 240}));
    // The pointer moves far past the drag threshold here, yet the press survives, because nothing
    // on the button or above it handles drags. DraggingAnotherObjectCancelsThePress covers the
    // opposite case.
    Input::pointerMove(0, win({700, 400}));
    Input::pointerMove(0, win({410, 245}));
    Input::pointerUp(0, win({410, 245}));
    frames(1);
    EXPECT_EQ(label(), "middle");
    // A tap on the label child clicks the button it belongs to.
    tap({750, 30});
    EXPECT_EQ(label(), "corner");
    // A tap on the bare panel clicks nothing.
    tap({200, 300});
    EXPECT_EQ(label(), "corner");
}

TEST_F(UiEventTest, NonInteractableButtonIgnoresClicksAndStillCovers) {
    tap({20, 460});
    EXPECT_EQ(label(), "none");
    EXPECT_FALSE(world().findByPath("Canvas/Locked")->getComponent<Button>()->isPressed());
    world().findByPath("Canvas/Locked")->getComponent<Button>()->interactable = true;
    tap({20, 460});
    EXPECT_EQ(label(), "locked");
    // An inactive button is not there at all: the panel behind takes the tap.
    world().findByPath("Canvas/Locked")->setActive(false);
    EXPECT_EQ(UiSystem::get().raycast({20, 460})->name(), "Panel");
}

TEST_F(UiEventTest, PointerDownDragUpReachTheTriggerInOrder) {
    Object* mid = world().findByPath("Canvas/Middle");
    auto* trig = mid->addComponent<EventTrigger>();
    std::vector<std::string> got;
    // Each handler keeps its own copy of t but refers to the one shared list, so got shows the
    // order across event types. The list must outlive the frame that delivers the events.
    for (auto t : {EventTriggerType::PointerDown, EventTriggerType::BeginDrag, EventTriggerType::Drag, EventTriggerType::PointerUp,
                   EventTriggerType::PointerClick, EventTriggerType::EndDrag})
        trig->add(t, [&got, t](const PointerEventData& e) {
            got.push_back(std::string(eventTriggerTypeName(t)) + "@" + std::to_string(int(e.position.x)));
        });
    // All five events are queued before a single frame. The expected list has a Drag for 420 and
    // another for 440, so moves within a frame must be handled one by one and not merged into the
    // last position.
    Input::pointerDown(0, win({400, 240}));
    Input::pointerMove(0, win({401, 240}));  // below the drag threshold
    Input::pointerMove(0, win({420, 240}));
    Input::pointerMove(0, win({440, 240}));
    Input::pointerUp(0, win({450, 240}));
    frames(1);
    // The move to 401 leaves no entry, and the move that crosses the threshold gives both
    // BeginDrag and Drag. PointerClick still fires after a drag because the pressed object is also
    // the one being dragged, and it comes before EndDrag.
    EXPECT_EQ(got, (std::vector<std::string>{"PointerDown@400", "BeginDrag@420", "Drag@420", "Drag@440", "PointerUp@450",
                                             "PointerClick@450", "EndDrag@450"}));
}

TEST_F(UiEventTest, DraggingAnotherObjectCancelsThePress) {
    // A drag area behind the buttons (a showroom panel) takes the drag; the button's press ends
    // without a click.
    Object* panel = world().findByPath("Canvas/Panel");
    auto* trig = panel->addComponent<EventTrigger>();
    int drags = 0;
    trig->add(EventTriggerType::Drag, [&](const PointerEventData&) { ++drags; });
    // Puts the drag handler among the button's ancestors, while the button itself has none, so the
    // press and the drag belong to different objects.
    world().findByPath("Canvas/Middle")->setParent(panel, false);
    Input::pointerDown(0, win({400, 240}));
    Input::pointerMove(0, win({420, 240}));
    // Released back on the button's centre, so a missing click can only come from the cancelled
    // press and not from where the pointer ended.
    Input::pointerUp(0, win({400, 240}));
    frames(1);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(label(), "none");
}

TEST_F(UiEventTest, SliderFollowsThePointerAndPassesItsValue) {
    // Bar is 200 units wide from the canvas's bottom-left corner, so x maps straight onto the 0 to
    // 10 range. The binding has no arg: the slider supplies its own value as the text.
    ASSERT_TRUE(load(R"({"name": "C2", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
        {"name": "Bar", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 20]},
            {"type": "Image"},
            {"type": "Slider", "minValue": 0, "maxValue": 10, "fillRect": "./Fill",
             "onValueChanged": [{"target": "Canvas/Label", "method": "Text.SetText"}]}],
         "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]}]}]}]})"));
    frames(1);
    auto* slider = world().findByPath("C2/Bar")->getComponent<Slider>();
    Input::pointerDown(0, win({50, 10}));
    Input::pointerMove(0, win({150, 10}));
    frames(1);
    // 150 of 200 units along a range of 10 gives 7.5.
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    EXPECT_EQ(label(), "7.5");
    // The button has been held since the previous frame, so the slider keeps following although x
    // = 400 lies outside the bar.
    Input::pointerMove(0, win({400, 10}));  // past the end: held at the maximum
    Input::pointerUp(0, win({400, 10}));
    frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 10.f);
    // The fill is sized through its right anchor, which holds the value's share of the range: 1 at
    // the maximum.
    EXPECT_FLOAT_EQ(world().findByPath("C2/Bar/Fill")->getComponent<RectTransform>()->anchorMax.x, 1.f);
    slider->setValue(-3.f);
    EXPECT_FLOAT_EQ(slider->value(), 0.f);
}

TEST_F(UiEventTest, ScrollViewDragsItsContentWithinItsEdges) {
    // The view is 200 wide around the screen centre, x 300 to 500, and the strip is 600 wide and
    // pinned to its left edge. That lets the strip's x run from 0 down to 200 - 600 = -400. With
    // inertia off it stops at the release, so positions can be compared exactly.
    ASSERT_TRUE(load(R"({"name": "C4", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
        {"name": "View", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]},
                                        {"type": "ScrollRect", "content": "./Strip", "vertical": false, "inertia": false}],
         "children": [{"name": "Strip", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "sizeDelta": [600, 100]}],
           "children": [{"name": "Level1", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [100, 0]},
             {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Canvas/Label", "method": "Text.SetText", "arg": "level1"}]}]}]}]}]})"));
    frames(1);
    auto* strip = world().findByPath("C4/View/Strip")->getComponent<RectTransform>();
    auto drag = [&](float fromX, float toX) {
        Input::pointerDown(0, win({fromX, 240}));
        // Moves in four equal steps, as a real drag would: 350 to 250 passes 325, 300 and 275. The
        // 5 pixel rise in y gives the disabled vertical axis something to ignore.
        for (int i = 1; i <= 4; ++i) Input::pointerMove(0, win({fromX + (toX - fromX) * float(i) / 4.f, 245}));
        Input::pointerUp(0, win({toX, 245}));
        frames(1);
    };
    drag(350, 250);  // starts on the level button: it scrolls instead of clicking
    // The strip moves by the whole 100 pixels, so the distance used up in crossing the drag
    // threshold is not lost.
    EXPECT_NEAR(strip->anchoredPosition.x, -100.f, 0.01f);
    EXPECT_EQ(strip->anchoredPosition.y, 0.f);                      // vertical scrolling is off
    EXPECT_EQ(label(), "none");
    drag(300, 700);  // past the start: held at the left edge
    EXPECT_EQ(strip->anchoredPosition.x, 0.f);
    // Each drag asks for -160, so the strip goes to -160, then -320, and the third is held at -400
    // instead of reaching -480. They start at x = 480, where the view has no Image, so the
    // ScrollRect itself has to take the press.
    drag(480, 320);
    drag(480, 320);
    drag(480, 320);
    EXPECT_EQ(strip->anchoredPosition.x, -400.f);  // the strip's right end stops at the view's
    tap({350, 240});  // content moved: a plain tap lands on whatever is there now, not Level1
    EXPECT_EQ(label(), "none");
}

TEST_F(UiEventTest, ToggleFlipsAndShowsItsMark) {
    // Mark has raycastTarget off, so it stays out of hit testing and cannot take the tap meant for
    // T. T sits over the menu's middle button, so a tap that fell through would leave "middle" in
    // the label.
    ASSERT_TRUE(load(R"({"name": "C3", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
        {"name": "T", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}, {"type": "Image"},
            {"type": "Toggle", "isOn": false, "graphic": "./Mark",
             "onValueChanged": [{"target": "Canvas/Label", "method": "Text.SetText"}]}],
         "children": [{"name": "Mark", "components": [{"type": "Image", "raycastTarget": false}]}]}]})"));
    frames(1);
    auto* mark = world().findByPath("C3/T/Mark")->getComponent<Image>();
    // The scene text does not disable Mark; it is hidden because isOn starts as false.
    EXPECT_FALSE(mark->enabled());
    tap({400, 240});
    EXPECT_TRUE(world().findByPath("C3/T")->getComponent<Toggle>()->isOn);
    EXPECT_TRUE(mark->enabled());
    EXPECT_EQ(label(), "true");
}

TEST_F(UiEventTest, FillAmountStaysWithinZeroAndOne) {
    auto* img = world().findByPath("Canvas/Panel")->getComponent<Image>();
    // The same limit is checked on two ways in: the setter, and the reflected field.
    const FieldInfo* fill = img->type().field("fill");
    ASSERT_NE(fill, nullptr);
    struct Case {
        float in, out;
    };
    for (Case c : {Case{0.25f, 0.25f}, Case{-1.f, 0.f}, Case{96.f, 1.f}, Case{NAN, 0.f}, Case{1.f, 1.f}}) {
        img->setFillAmount(c.in);
        EXPECT_EQ(img->fillAmount(), c.out) << c.in;
        if (std::isnan(c.in)) continue;  // the console and scene files refuse NaN before it gets here
        // Moves off the value just checked, so the field write below cannot pass by leaving the
        // old result in place.
        img->setFillAmount(0.5f);
        FieldContext lenient{nullptr, nullptr, true};
        // An empty string means the write was accepted: -1 or 96 is clamped to the range, not
        // refused.
        EXPECT_EQ(fill->set(img, Variant::number(c.in), lenient), "");
        EXPECT_EQ(img->fillAmount(), c.out) << c.in;
    }
    img->setFillAmount(0.9f);
    img->setFillAmount(img->fillAmount() + 95.f);  // a refill tops up to exactly full
    EXPECT_EQ(img->fillAmount(), 1.f);
}

TEST_F(UiEventTest, BadBindingsFailTheLoadWithTheReason) {
    struct Case {
        const char* binding;
        const char* says;
    };
    // The fifth case is valid on a Slider or Toggle, which pass their value along, but a button
    // click has none to pass, so the string argument must be written in the binding.
    for (Case c : {Case{R"({"target": "Canvas/Label", "method": "Text.Nope"})", "Text has no method 'Nope'"},
                   Case{R"({"target": "Canvas/Label", "method": "Button.Click"})", "has no Button"},
                   Case{R"({"target": "Canvas/Missing", "method": "Text.SetText", "arg": "x"})", "no object at 'Canvas/Missing'"},
                   Case{R"({"target": "Canvas/Label", "method": "Text.SetText", "arg": 3})", "takes a string argument"},
                   Case{R"({"target": "Canvas/Label", "method": "Text.SetText"})", "takes a string argument"},
                   Case{R"({"target": "Canvas/Label", "method": "SetText"})", "expected \"Type.Method\""}}) {
        std::string err;
        // The text defines only B. Canvas/Label is found because load() allows references to
        // objects already in the world, so each case fails for its own reason and not for a
        // missing label. A failed load returns before commit, so every pass can reuse the name B.
        EXPECT_FALSE(load(std::string(R"({"name": "B", "components": [{"type": "Button", "onClick": [)") + c.binding + "]}]}", &err));
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // The message must also name the object and the event field, so that a bad binding can be
        // found in a large scene.
        EXPECT_NE(err.find("B: Button.onClick"), std::string::npos) << err;
    }
}

TEST_F(UiEventTest, BindingToAnObjectThatIsGoneIsSkippedWithALogLine) {
    auto* btn = world().findByPath("Canvas/Middle")->getComponent<Button>();
    // The binding was valid when the menu loaded; its target goes away only now, so the click
    // itself has to cope with that.
    world().destroy(world().findByPath("Canvas/Label"));
    frames(1);
    // Drops earlier lines, so whatever is captured next comes from the tap.
    Log::clear();
    tap({400, 240});
    // This has to be an ASSERT: calling back() on an empty container is undefined behaviour.
    ASSERT_FALSE(Log::captured().empty());
    EXPECT_NE(Log::captured().back().find("is gone"), std::string::npos);
    (void)btn;
}

}  // namespace
}  // namespace kerb::test
