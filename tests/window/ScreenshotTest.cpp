// Renders a known scene with the offscreen front end (the same renderer as the window) and
// checks a few pixels, directly and through the console's screenshot command.
#include <stb/stb_image.h>

#include <cstdio>
#include <sstream>

#include "OffscreenFixture.h"
#include "platform/automation/Console.h"
#include "platform/core/Application.h"
#include "platform/render/WindowFrontEnd.h"
#include "platform/core/SceneLoader.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Gives each part of the picture a pure colour of its own (red box, yellow wall, green button,
// blue sky), so that one pixel tells what was drawn there. The fixture builds the scene from this
// text before each test. The tests then run frames and look pixels up with at, either in the front
// end's capture or in a PNG read back from disk. Unlit materials keep lighting out of the expected
// values.
const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -5], "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Sky", "components": [{"type": "Environment", "skyColor": [0, 0, 1], "sky": false}]},
  {"name": "Box", "components": [{"type": "MeshFilter", "primitive": "box", "size": [1, 1, 1]},
                                 {"type": "MeshRenderer", "color": [1, 0, 0, 1], "unlit": true}]},
  {"name": "Behind", "position": [0, 0, 3], "components": [{"type": "MeshFilter", "primitive": "box", "size": [3, 3, 0.1]},
                                 {"type": "MeshRenderer", "color": [1, 1, 0, 1], "unlit": true}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Button", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [100, 50]},
      {"type": "Image", "color": [0, 1, 0, 1]}, {"type": "Button"}]}]}
]})";

class ScreenshotTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the next line could use a null front end.
        if (HasFatalFailure()) return;
        EXPECT_EQ(fe_->name(), "offscreen");
        auto b = SceneBuild::fromText(kScene, "scenes/shot.json");
        ASSERT_TRUE(b->run()) << b->error();
        b->commit();
    }
    static std::array<int, 3> at(const std::vector<uint8_t>& px, int w, int x, int y) {
        // Four bytes a pixel, rows from the top: at width 1280 the pixel (10, 10) starts at byte
        // (10 * 1280 + 10) * 4 = 51240. Nothing checks the range, so x and y must lie inside the
        // picture.
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
};

TEST_F(ScreenshotTest, BoxInTheMiddleButtonInTheCornerSkyAround) {
    frame();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(fe_->capture(px, w, h));
    ASSERT_EQ(w, Application::screenWidth());
    ASSERT_EQ(h, Application::screenHeight());
    EXPECT_EQ(at(px, w, w / 2, h / 2), (std::array<int, 3>{255, 0, 0}));      // the box, in front of the wall
    // In a picture 720 pixels high the box reaches about 69 pixels from the centre and the wall
    // about 118, so 90 lands on the wall alone.
    EXPECT_EQ(at(px, w, w / 2 + 90, h / 2), (std::array<int, 3>{255, 255, 0}));  // the wall behind it
    EXPECT_EQ(at(px, w, 10, 10), (std::array<int, 3>{0, 255, 0}));            // the button, top-left
    EXPECT_EQ(at(px, w, w - 10, h - 10), (std::array<int, 3>{0, 0, 255}));    // sky
}

TEST_F(ScreenshotTest, ConsoleWritesThePng) {
    ConsoleHost host;
    // The console's "frames" command runs the fixture's own frame. The front end is lent as a raw
    // pointer and stays owned by the fixture.
    host.frame = [this] { frame(); };
    host.frontEnd = fe_.get();
    Console console(host);
    std::ostringstream out;
    console.setOutput(out);
    const std::string file = ::testing::TempDir() + "kerb_shot/frame.png";
    ASSERT_TRUE(console.execute("frames 2", 1));
    ASSERT_TRUE(console.execute("screenshot " + file, 2)) << out.str();
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, which is the layout at expects.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    EXPECT_EQ(w, Application::screenWidth());
    EXPECT_EQ(at(px, w, w / 2, h / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(px, w, 10, 10), (std::array<int, 3>{0, 255, 0}));
    std::remove(file.c_str());
}

}  // namespace
}  // namespace kerb::test
