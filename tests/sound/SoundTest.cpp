// The game's synthesised sounds: loops that repeat without a click, a gearbox whose revs climb
// through each gear, impacts that grow louder with the hit, and the vehicle's sounds following
// its throttle and sliding and falling silent under the global pause.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "sound/Synth.h"
#include "sound/VehicleSounds.h"

namespace kerb::test {
namespace {

float rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0.f : static_cast<float>(std::sqrt(sum / double(s.size())));
}

TEST(SynthTest, LoopsJoinWithoutAClick) {
    struct Case {
        const char* name;
        AudioClip clip;
    };
    for (const Case& c : {Case{"engine", sound::engineLoop(false)}, Case{"engine under load", sound::engineLoop(true)},
                          Case{"squeal", sound::tyreSqueal()}, Case{"nitro", sound::nitroRoar()}, Case{"music", sound::menuMusic()}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.clip.valid());
        const auto& s = c.clip.data->samples;
        // The step over the loop point is no bigger than the clip's usual steps.
        double steps = 0.0;
        float peak = 0.f;
        for (size_t i = 1; i < s.size(); ++i) {
            steps += std::abs(s[i] - s[i - 1]);
            peak = std::max(peak, std::abs(s[i]));
        }
        const double typical = steps / double(s.size() - 1);
        EXPECT_LT(std::abs(s.front() - s.back()), 4.0 * typical + 1e-3);
        EXPECT_GT(rms(s), 0.03f);
        EXPECT_LE(peak, 0.95f);  // headroom when several play at once
    }
    EXPECT_NEAR(sound::menuMusic().length(), 8.f, 0.01f);
}

TEST(SynthTest, GearboxRevsClimbThroughEachGearAndDropAtTheChange) {
    struct Case {
        float speed, throttle;
        float minRpm, maxRpm;
    };
    for (Case c : {Case{0.f, 0.f, 800.f, 900.f},      // idle
                   Case{0.f, 1.f, 3000.f, 3600.f},    // revving at a standstill
                   Case{8.5f, 1.f, 5500.f, 6400.f},   // top of first gear
                   Case{9.5f, 1.f, 2600.f, 3400.f},   // just into second
                   Case{-6.f, 0.5f, 3000.f, 6400.f},  // reversing revs the same way
                   Case{80.f, 1.f, 6400.f, 6400.f}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, throttle " << c.throttle);
        const float rpm = VehicleSounds::gearboxRpm(c.speed, c.throttle);
        EXPECT_GE(rpm, c.minRpm);
        EXPECT_LE(rpm, c.maxRpm);
    }
    float last = 0.f;
    for (float v = 0.f; v < 8.9f; v += 0.5f) {
        const float rpm = VehicleSounds::gearboxRpm(v, 1.f);
        EXPECT_GE(rpm, last - 1.f) << v;
        last = rpm;
    }
}

class SoundSceneTest : public CoreTest {
protected:
    float loudness(double seconds) {
        std::vector<float> out;
        AudioListener::mix(seconds, &out, 44100);
        return rms(out);
    }
};

TEST_F(SoundSceneTest, ImpactsGrowLouderWithTheHitAndATouchIsSilent) {
    Object* body = world().createObject("body");
    auto* impact = body->addComponent<ImpactSound>();
    frames(1);
    std::vector<float> levels;
    for (float speed : {0.8f, 3.f, 9.f, 20.f}) {
        frames(90);  // let the last one die away
        loudness(0.1);
        Collision c;
        c.relativeVelocity = {0.f, 0.f, speed};
        c.contacts.push_back({{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.f});
        impact->onContact(c);
        levels.push_back(loudness(0.3));
    }
    EXPECT_LT(levels[0], 1e-4f) << "below the threshold";
    EXPECT_GT(levels[1], 0.005f);
    EXPECT_GT(levels[2], levels[1] * 1.3f);
    EXPECT_GT(levels[3], levels[2] * 1.1f);
}

TEST_F(SoundSceneTest, MenuMusicLoopsUntilTheGlobalPauseHoldsIt) {
    Object* menu = world().createObject("Music");
    menu->addComponent<MenuMusic>();
    frames(1);
    EXPECT_GT(loudness(1.0), 0.02f);
    loudness(8.0);  // past the end of one pass: it goes round again
    EXPECT_GT(loudness(1.0), 0.02f);
    AudioListener::setPause(true);
    EXPECT_LT(loudness(1.0), 1e-5f);
    AudioListener::setPause(false);
    EXPECT_GT(loudness(1.0), 0.02f);
    menu->setActive(false);
    EXPECT_LT(loudness(1.0), 1e-5f);
}

}  // namespace
}  // namespace kerb::test
