// The console's UI commands in a headless run: what scenario scripts use to drive menus.
#include <sstream>

#include "UiTestScene.h"
#include "TestEngine.h"
#include "platform/automation/Console.h"
#include "platform/ui/Text.h"

namespace kerb::test {
namespace {

// Runs Console command lines against a small canvas and checks the returned bool, the text in
// out_, and the scene or input state that results. Go's onClick writes "go" into Canvas/Label, so
// label() tells whether a click really arrived. SetUp loads the scene before it builds the
// console, and out_ collects the output of a whole test. The click command is checked as soon as
// it returns, while raw pointer commands are followed by a frames command before the label is
// read.
class UiCommandsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A failed load ends SetUp here, and GoogleTest then skips the test body, so no test runs
        // with a null console_.
        ASSERT_TRUE(load(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Go", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 50]},
                                          {"type": "Image"},
                                          {"type": "Button", "onClick": [{"target": "Canvas/Label", "method": "Text.SetText", "arg": "go"}]}]},
            {"name": "Cover", "active": false, "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                                              {"type": "Image", "color": [0, 0, 0, 0.5]}]},
            {"name": "Label", "components": [{"type": "Text", "text": "none"}]}]})"));
        console_ = std::make_unique<Console>(test::consoleHost());
        console_->setOutput(out_);
    }
    bool run(const std::string& line) { return console_->execute(line, 1); }
    std::string label() { return world().findByPath("Canvas/Label")->getComponent<Text>()->text; }
    // Declared before console_, so it is destroyed after the console that writes to it.
    std::ostringstream out_;
    std::unique_ptr<Console> console_;
};

TEST_F(UiCommandsTest, ClickGoesThroughTheEventPathAtAnyScreenSize) {
    for (auto [w, h] : {std::pair{800, 480}, std::pair{1920, 1080}, std::pair{1000, 1000}}) {
        Application::setScreenSize(w, h);
        // Reset for each size, or the "go" left by the previous pass would hide a missed click.
        world().findByPath("Canvas/Label")->getComponent<Text>()->text = "none";
        EXPECT_TRUE(run("click Canvas/Go"));
        EXPECT_EQ(label(), "go") << w << "x" << h;
    }
}

TEST_F(UiCommandsTest, ClickReportsWhatItHitAndFailsOffTheCanvas) {
    // Cover stretches over the whole canvas and comes after Go among the children, so once active
    // it is hit first.
    world().findByPath("Canvas/Cover")->setActive(true);
    EXPECT_TRUE(run("click Canvas/Go"));  // a dialog in front takes the press: said, not clicked
    EXPECT_EQ(label(), "none");
    EXPECT_NE(out_.str().find("Canvas/Cover"), std::string::npos) << out_.str();
    EXPECT_FALSE(run("click Nowhere"));
    EXPECT_FALSE(run("click Canvas/Cover/Missing"));
}

TEST_F(UiCommandsTest, RawPointerAndKeyCommands) {
    // At 800x480 Go spans x 700 to 800 and 0 to 50 down from the top, so 750 25 is its centre.
    EXPECT_TRUE(run("pointer down 750 25"));  // window pixels: top-right corner
    EXPECT_TRUE(run("pointer up 750 25"));
    EXPECT_TRUE(run("frames 1"));
    EXPECT_EQ(label(), "go");
    EXPECT_FALSE(run("pointer sideways 1 2"));
    EXPECT_FALSE(run("pointer down x 2"));
    EXPECT_TRUE(run("key Escape down"));
    EXPECT_TRUE(Input::key("escape"));
    EXPECT_TRUE(run("key escape up"));
    EXPECT_TRUE(Input::key("escape")) << "down and up within one frame still counts for that frame";
    EXPECT_TRUE(run("frames 1"));
    EXPECT_FALSE(Input::key("escape"));
    EXPECT_FALSE(run("key escape sideways"));
}

TEST_F(UiCommandsTest, ScreenshotWithoutARendererFailsClearly) {
    EXPECT_FALSE(run("screenshot /tmp/kerb-never.png"));
    EXPECT_NE(out_.str().find("windowed or offscreen"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace kerb::test
