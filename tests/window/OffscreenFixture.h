// Tests that draw through the offscreen front end (the same renderer as the window).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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
    // The picture on screen now, RGBA rows.
    std::vector<uint8_t> captured() {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(fe_->capture(px, w, h));
        return px;
    }
    // Pixels whose colour differs (alpha ignored); pictures of other sizes differ everywhere.
    static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (!std::equal(&a[i], &a[i] + 3, &b[i])) ++n;
        return n;
    }
    std::unique_ptr<FrontEnd> fe_;
};

}  // namespace kerb::test
