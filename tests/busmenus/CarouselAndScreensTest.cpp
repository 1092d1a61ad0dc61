// The carousel's size bands and the sprite adaptation to the window's aspect ratio.
#include <gtest/gtest.h>

#include "../menus/MenuFixture.h"
#include "busmenus/Multires.h"
#include "busmenus/MultiresolutionObject.h"
#include "busmenus/ScrollRectSnap.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/ScrollRect.h"

namespace kerb::test {
namespace {

struct BandCase {
    float d;
    vec2 current;
    float dt;
    vec2 expected;
};

// width = Height = 1, speed 5.
class CarouselBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(CarouselBand, ScalesByDistanceFromTheCentre) {
    const BandCase& c = GetParam();
    const vec2 s = ScrollRectSnap::scaleFor(c.d, c.current, 1.f, 1.f, 5.f, c.dt);
    EXPECT_NEAR(s.x, c.expected.x, 1e-5f) << "d = " << c.d;
    EXPECT_NEAR(s.y, c.expected.y, 1e-5f) << "d = " << c.d;
}

INSTANTIATE_TEST_SUITE_P(Bands, CarouselBand, ::testing::Values(
    BandCase{0.f, {0.5f, 0.5f}, 0.02f, {0.55f, 0.55f}},      // centre: eases toward full size at speed
    BandCase{-0.5f, {0.5f, 0.5f}, 0.02f, {0.55f, 0.55f}},    // the centre band starts at -0.5
    BandCase{1.49f, {0.5f, 0.5f}, 0.02f, {0.55f, 0.55f}},    // and reaches 1.5 to the left
    BandCase{2.f, {1.f, 1.f}, 0.02f, {0.95f, 0.95f}},        // near: eases toward half a unit less
    BandCase{-2.f, {0.4f, 0.4f}, 0.02f, {0.41f, 0.41f}},
    BandCase{1.5f, {1.f, 1.f}, 0.02f, {0.4f, 0.4f}},         // exactly 1.5: the far size
    BandCase{2.5f, {0.9f, 0.9f}, 0.02f, {0.4f, 0.4f}},       // far buttons do not ease: one fixed size
    BandCase{-7.f, {0.2f, 0.2f}, 0.02f, {0.4f, 0.4f}},
    BandCase{4.f, {1.f, 1.f}, 0.1f, {-1.f, -1.f}},           // 15 dt >= 1: the far size is -1
    BandCase{0.f, {0.2f, 0.2f}, 1.f, {1.f, 1.f}}));          // the easing factor is held at 1

class CarouselScene : public MenuTest {};

TEST_F(CarouselScene, TheCentredCardIsFullSizeItsNeighbourSmallerAndTheRestSmallest) {
    open("Environment Selection");
    frames(120);
    auto scale = [](int card) { return at("Canvas/Carousel/Strip/Card" + std::to_string(card))->localScale(); };
    EXPECT_NEAR(scale(1).x, 1.f, 0.01f);
    EXPECT_NEAR(scale(2).x, 0.5f, 0.01f);
    EXPECT_NEAR(scale(3).x, 0.4f, 1e-4f);
    EXPECT_NEAR(scale(4).y, 0.4f, 1e-4f);
    for (int card = 1; card <= 4; ++card) EXPECT_EQ(scale(card).z, 0.f);
    auto* snap = world().findComponent<ScrollRectSnap>();
    ASSERT_EQ(snap->distance.size(), 4u);
    EXPECT_NEAR(snap->distance[1], -1.6f, 0.01f);  // the second card lies 1.6 units right of the marker

    // Scrolled by one card, the second one takes the middle.
    world().findComponent<ScrollRect>()->scrollBy(vec2(-160.f, 0.f));
    frames(120);
    EXPECT_NEAR(scale(2).x, 1.f, 0.01f);
    EXPECT_NEAR(scale(1).x, 0.5f, 0.01f);  // 1.6 units out on either side: the near bands
    EXPECT_NEAR(scale(3).x, 0.5f, 0.01f);
    EXPECT_NEAR(scale(4).x, 0.4f, 1e-4f);
}

struct ScreenCase {
    int w, h;
    float x, scaleX;  // expected for an object at local x 3 with x scale 2
};

class MultiresScreen : public CoreTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void TearDown() override {
        Application::setScreenSize(1280, 720);
        CoreTest::TearDown();
    }
};

TEST_P(MultiresScreen, KeepsTheSpritesShareOfTheScreenWidth) {
    const ScreenCase& c = GetParam();
    Application::setScreenSize(c.w, c.h);
    Application::requestOrientation(Orientation::Any);
    world().createObject("Cam")->addComponent<Camera>();
    Object* parent = world().createObject("Parent");
    parent->setLocalScale(vec3(2.f, 1.f, 1.f));
    parent->setLocalPosition(vec3(3.f, 1.f, 5.f));
    parent->addComponent<SpriteRenderer>();
    parent->addComponent<Multires>();
    Object* child = world().createObject("Child", parent);
    child->setLocalScale(vec3(2.f, 1.f, 1.f));
    child->setLocalPosition(vec3(3.f, 1.f, 5.f));
    child->addComponent<SpriteRenderer>();
    child->addComponent<MultiresolutionObject>();
    Object* plain = world().createObject("NoSprite");
    plain->setLocalScale(vec3(2.f, 1.f, 1.f));
    plain->setLocalPosition(vec3(3.f, 0.f, 0.f));
    plain->addComponent<Multires>();
    frames(1);
    for (Object* o : {parent, child}) {
        EXPECT_NEAR(o->localPosition().x, c.x, 1e-4f) << o->name();
        EXPECT_NEAR(o->localScale().x, c.scaleX, 1e-4f) << o->name();
        EXPECT_EQ(o->localPosition().y, 1.f);
        EXPECT_EQ(o->localScale().y, 1.f);
    }
    // Nested, the child's width on screen changes by the factor twice.
    EXPECT_NEAR(child->lossyScale().x, c.scaleX * c.scaleX, 1e-3f);
    EXPECT_EQ(plain->localPosition().x, 3.f);
    EXPECT_EQ(plain->localScale().x, 2.f);
    EXPECT_EQ(Application::orientation(), Orientation::Landscape);
    frames(5);  // once per object
    EXPECT_NEAR(parent->localPosition().x, c.x, 1e-4f);

    MultiresolutionObject::MultiScaleX(*plain);
    EXPECT_NEAR(plain->localPosition().x, c.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Screens, MultiresScreen,
                         ::testing::Values(ScreenCase{800, 480, 3.f, 2.f},
                                           ScreenCase{1920, 1080, 3.2f, 2.133333f},
                                           ScreenCase{1024, 768, 2.4f, 1.6f}));

}  // namespace
}  // namespace kerb::test
