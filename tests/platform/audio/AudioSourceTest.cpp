// The audio source's state machine with no sound device: positions advance with frame time.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "../core/CoreFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"

namespace kerb::test {
namespace {

class AudioTest : public CoreTest {
protected:
    // Makes a speaker object holding the named clip; a clip that fails to load fails the test
    // here. playOnAwake is set after the component is added, so it takes effect the next time the
    // object is activated.
    AudioSource* source(const char* clip, bool playOnAwake = false) {
        Object* o = world().createObject("Speaker");
        auto* s = o->addComponent<AudioSource>();
        std::string err;
        s->clip = AudioClip::load(clip, err);
        EXPECT_EQ(err, "");
        s->playOnAwake = playOnAwake;
        return s;
    }
};

TEST_F(AudioTest, ClipPlaysForItsLengthThenStops) {
    ASSERT_FALSE(AudioListener::deviceOpen());
    AudioSource* s = source("beep");  // 0.15 s
    s->play();
    EXPECT_TRUE(s->isPlaying());
    frames(6, 0.02f);  // 0.12 s
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.12f, 1e-3f);
    // 0.16 s in all, past the 0.15 s clip. Reaching the end also puts the position back to 0.
    frames(2, 0.02f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.f);
    s->loop = true;
    s->play();
    frames(10, 0.02f);  // 0.2 s into a 0.15 s loop
    EXPECT_TRUE(s->isPlaying());
    // The position wraps by the clip's length: 0.2 less 0.15 leaves 0.05.
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, GlobalPauseHoldsSourcesWhereTheyAre) {
    AudioSource* s = source("jingle");
    AudioSource* menu = source("jingle");
    menu->ignoreListenerPause = true;
    s->play();
    menu->play();
    frames(5, 0.02f);
    AudioListener::setPause(true);
    frames(50, 0.02f);  // a second: longer than the clip
    // A held source still counts as playing and keeps its 0.1 s, while the one that ignores the
    // pause runs on to its end.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.1f, 1e-3f);
    EXPECT_FALSE(menu->isPlaying());
    AudioListener::setPause(false);
    frames(5, 0.02f);
    EXPECT_NEAR(s->time(), 0.2f, 1e-3f);
    // Time scale 0 (a paused game) does not stop sound: audio runs on unscaled time.
    Time::setTimeScale(0.f);
    // Five frames of 0.02 s add 0.1 s although game time stands still, taking the position from
    // 0.2 to 0.3.
    frames(5, 0.02f);
    Time::setTimeScale(1.f);
    EXPECT_NEAR(s->time(), 0.3f, 1e-3f);
}

TEST_F(AudioTest, OneShotsOverlapAndEndOnTheirOwn) {
    AudioSource* s = source("hum");
    s->loop = true;
    s->play();
    std::string err;
    const AudioClip click = AudioClip::load("click", err);
    s->playOneShot(click);
    s->playOneShot(click);
    // Only 10 ms have passed, so both 25 ms clicks are still sounding when stop is called and
    // cannot have ended by themselves.
    frames(1, 0.01f);
    s->stop();
    EXPECT_FALSE(s->isPlaying());  // stop ends the one-shots too
    s->playOneShot(click);
    // The looping clip was stopped, so the one-shot alone makes the source count as playing.
    EXPECT_TRUE(s->isPlaying());
    frames(3, 0.01f);  // the 25 ms click is over
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeFollowsTheObjectsActivity) {
    AudioSource* s = source("hum", true);
    s->loop = true;
    // Switching the object off and on again gives the awake a chance to see playOnAwake, which was
    // set too late for the first one.
    s->object().setActive(false);
    s->object().setActive(true);
    EXPECT_TRUE(s->isPlaying());
    s->object().setActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, MixCarriesPlayingSourcesAndSilenceWhenPaused) {
    AudioSource* s = source("beep");
    s->play();
    std::vector<float> out;
    AudioListener::mix(0.05, &out, 44100);
    float peak = 0.f;
    for (float x : out) peak = std::max(peak, std::abs(x));
    // 0.05 s at 44100 samples a second is 2205, one value per sample.
    EXPECT_EQ(out.size(), 2205u);
    EXPECT_GT(peak, 0.3f);
    s->volume = 0.f;
    // Both mixes cover 0.1 s, still inside the 0.15 s beep, so the zeros come from the volume and
    // not from the clip ending. The buffer is overwritten, not added to, or the first beep would
    // remain in it.
    AudioListener::mix(0.05, &out, 44100);
    for (float x : out) ASSERT_EQ(x, 0.f);
}

TEST_F(AudioTest, ClipsByNameFileOrDescription) {
    std::string err;
    // A failed load gives an invalid clip, and err tells an unknown name from a file that cannot
    // be read.
    EXPECT_FALSE(AudioClip::load("no-such-sound", err).valid());
    EXPECT_NE(err.find("no sound named"), std::string::npos);
    EXPECT_FALSE(AudioClip::load("../../etc/passwd.wav", err).valid());
    EXPECT_FALSE(AudioClip::load("sounds/missing.wav", err).valid());
    EXPECT_NE(err.find("cannot read"), std::string::npos);

    // A 16-bit WAV written here is read, converted and timed.
    const std::string path = std::string(::testing::TempDir()) + "kerb_tone.wav";
    {
        // 11025 samples at 22050 a second last 0.5 s. The stream lives in this block so that it is
        // closed, and its data written out, before the file is loaded.
        const uint32_t rate = 22050, n = 11025;  // half a second
        std::ofstream f(path, std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        // The size after RIFF counts the 36 header bytes that follow it plus 2 bytes per sample.
        // The format fields say PCM, one channel, the rate, rate * 2 bytes a second, 2 bytes per
        // sample and 16 bits.
        f.write("RIFF", 4), u32(36 + n * 2), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        f.write("data", 4), u32(n * 2);
        for (uint32_t i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    }
    const AudioClip wav = AudioClip::loadWav(path, err);
    ASSERT_TRUE(wav.valid()) << err;
    EXPECT_NEAR(wav.length(), 0.5f, 0.01f);
    std::remove(path.c_str());

    AudioClip synth;
    FieldContext strict{};
    // A duration given beside a preset replaces the preset's own length.
    EXPECT_EQ(FieldTraits<AudioClip>::set(synth, Variant::ofMap({{"preset", Variant::string("tick")}, {"duration", Variant::number(0.5)}}), strict), "");
    EXPECT_NEAR(synth.length(), 0.5f, 1e-3f);
    // An unknown wave name and a negative duration are both refused with an error text.
    EXPECT_NE(FieldTraits<AudioClip>::set(synth, Variant::ofMap({{"wave", Variant::string("kazoo")}}), strict), "");
    EXPECT_NE(FieldTraits<AudioClip>::set(synth, Variant::ofMap({{"duration", Variant::number(-1)}}), strict), "");
}

}  // namespace
}  // namespace kerb::test
