// Tests that draw through the offscreen front end (the same renderer as the window).
#pragma once

#include <memory>

#include "../platform/core/CoreFixture.h"
#include "platform/core/Application.h"
#include "platform/render/WindowFrontEnd.h"
#include "TestEngine.h"

namespace kerb::test {

class OffscreenTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Paths::setDataDir(KERB_SOURCE_DIR);
        fe_ = makeWindowFrontEnd(true, 1.f / 60.f);
        ASSERT_NE(fe_, nullptr) << "no offscreen OpenGL context";
    }
    void TearDown() override {
        test::engine().reset();
        fe_.reset();
        CoreTest::TearDown();
    }
    // One frame as the game runs it: events, the engine's frame, the picture.
    void frame() {
        fe_->pumpEvents();
        test::engine().frame(fe_->frameDelta());
        fe_->present();
    }
    std::unique_ptr<FrontEnd> fe_;
};

}  // namespace kerb::test
