// The shared input state: event order within a frame, focus loss and the pointer axes.
#include "../core/CoreFixture.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"

namespace kerb::test {
namespace {

class InputTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        Application::setScreenSize(1280, 720);
        CoreTest::TearDown();
    }
};

TEST_F(InputTest, ATapWithinOneFrameKeepsItsOrderAndEdges) {
    Input::pointerDown(3, {10, 10});
    Input::pointerMove(3, {20, 10});
    Input::pointerUp(3, {25, 10});
    const auto& ev = Input::pointerEvents();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(ev[1].kind, PointerEvent::Kind::Move);
    EXPECT_EQ(ev[2].kind, PointerEvent::Kind::Up);
    const Pointer* p = Input::pointer(3);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->pressedThisFrame && p->releasedThisFrame);
    EXPECT_EQ(Input::touchCount(), 1);
    frames(1);  // edges and lifted touches are gone after the frame, the mouse stays
    EXPECT_TRUE(Input::pointerEvents().empty());
    EXPECT_EQ(Input::pointer(3), nullptr);
}

TEST_F(InputTest, KeyEdgesLastTheWholeFrame) {
    Input::setKey("space", true);
    EXPECT_TRUE(Input::keyDown("space"));
    frames(1);
    EXPECT_FALSE(Input::keyDown("space"));
    EXPECT_TRUE(Input::key("space"));
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
    Input::setKey("up", true);
    Input::pointerDown(0, {5, 5});
    frames(1);
    Input::releaseAll();
    EXPECT_FALSE(Input::key("up"));
    EXPECT_TRUE(Input::keyUp("up"));
    EXPECT_EQ(Input::axis("Vertical"), 0.f);
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].kind, PointerEvent::Kind::Up);
    Input::pointerUp(0, {5, 5});  // the late release of a button already let go is no event
    EXPECT_EQ(Input::pointerEvents().size(), 1u);
}

TEST_F(InputTest, PointerAxesAreHundredthsOfTheScreenWidth) {
    Application::setScreenSize(1000, 500);
    Input::pointerMove(0, {100, 100});
    frames(1);
    Input::pointerMove(0, {150, 80});
    EXPECT_FLOAT_EQ(Input::axis("Mouse X"), 5.f);
    EXPECT_FLOAT_EQ(Input::axis("Mouse Y"), 2.f);  // up is positive
    frames(1);
    EXPECT_EQ(Input::axis("Mouse X"), 0.f);
    // Without mouse movement a moving touch drives the axes.
    Input::pointerDown(7, {300, 300});
    frames(1);
    Input::pointerMove(7, {290, 300});
    EXPECT_FLOAT_EQ(Input::axis("Mouse X"), -1.f);
}

}  // namespace
}  // namespace kerb::test
