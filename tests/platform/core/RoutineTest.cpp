/*
 * Checks when routines and scheduled calls run, and what pausing, deactivating or destroying their
 * object does to them. Waiter's routines note the real time or count steps as they resume, and its
 * Tick counts scheduled calls. Each test starts some of these, steps a fixed number of frames and
 * compares the counters.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

class Waiter : public Component {
public:
    int scaledDone = 0, realDone = 0, frameSteps = 0;
    double scaledAt = -1, realAt = -1;
    // Notes real time even though the wait is scaled, so a 1 s wait at scale 0.5 shows up as 2.0.
    Routine Scaled(double s) {
        co_await wait(s);
        scaledAt = Time::realtime();
        ++scaledDone;
    }
    Routine Real(double s) {
        co_await waitRealtime(s);
        realAt = Time::realtime();
        ++realDone;
    }
    Routine Frames() {
        for (;;) {
            ++frameSteps;
            co_await nextFrame();
        }
    }
    void Tick() { ++ticks; }
    int ticks = 0;
    // invoke() is given the method as text, so Tick has to be registered under that name.
    static void describe(TypeBuilder<Waiter>& t) { t.method("Tick", &Waiter::Tick); }
};

class RoutineTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        TypeRegistry::instance().add<Waiter>("Waiter");
    }
    Waiter* make() { return world().createObject("W")->addComponent<Waiter>(); }
};

struct ScaleCase {
    float scale;
    bool scaledFinishes;
    double scaledAt;  // real seconds at which the 1 s scaled wait ends
};

TEST_F(RoutineTest, ScaledWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    for (const ScaleCase c : {ScaleCase{1.f, true, 1.0}, ScaleCase{0.5f, true, 2.0}, ScaleCase{0.f, false, -1}}) {
        SCOPED_TRACE(c.scale);
        // Starts the clock from zero for each case; the checks below compare with absolute times.
        test::engine().reset();
        auto* w = make();
        Time::setTimeScale(c.scale);
        w->startRoutine(w->Scaled(1.0));
        w->startRoutine(w->Real(1.0));
        frames(150);  // 2.5 s of real time
        EXPECT_EQ(w->realDone, 1);
        // A wait can only end on a frame, so it may be up to one frame, 1/60 s, late.
        EXPECT_NEAR(w->realAt, 1.0, 1.0 / 60 + 1e-6);
        EXPECT_EQ(w->scaledDone, c.scaledFinishes ? 1 : 0);
        if (c.scaledFinishes) {
            EXPECT_NEAR(w->scaledAt, c.scaledAt, 1.0 / 60 + 1e-6);
        }
    }
}

TEST_F(RoutineTest, RoutinesRunAtOnceUntilTheirFirstWaitAndStopOnDeactivation) {
    auto* w = make();
    w->startRoutine(w->Frames());
    EXPECT_EQ(w->frameSteps, 1);  // ran synchronously up to the first wait
    frames(3);
    EXPECT_EQ(w->frameSteps, 4);
    w->object().setActive(false);
    w->object().setActive(true);
    frames(3);
    EXPECT_EQ(w->frameSteps, 4);  // stopped, and not restarted by reactivation
    // The new routine takes its first step at once (5) and another in the next frame (6).
    auto id = w->startRoutine(w->Frames());
    frames(1);
    EXPECT_EQ(w->frameSteps, 6);
    w->stopRoutine(id);
    frames(2);
    EXPECT_EQ(w->frameSteps, 6);
}

TEST_F(RoutineTest, ScheduledCallSurvivesDeactivationAndIsDroppedOnDestruction) {
    auto* w = make();
    w->invoke("Tick", 0.5);
    w->object().setActive(false);
    frames(40);
    EXPECT_EQ(w->ticks, 1);

    w->object().setActive(true);
    w->invokeRepeating("Tick", 0.1, 0.1);
    EXPECT_TRUE(w->isInvoking("Tick"));
    frames(13);  // 0.2166 s: due at 0.1 and 0.2
    // One tick from the first call plus two repeats.
    EXPECT_EQ(w->ticks, 3);
    Object* o = &w->object();
    world().destroy(o);
    frames(30);
    // The object is gone by now, so the test asks the world by name and does not read w.
    EXPECT_EQ(world().find("W"), nullptr);

    // Unknown names are a log line, not a crash.
    auto* w2 = make();
    w2->invoke("NoSuchMethod", 0.1);
    EXPECT_EQ(Log::captured().back(), "scheduled call of unknown method Waiter.NoSuchMethod");
}

TEST_F(RoutineTest, ScheduledCallsStallWhilePaused) {
    auto* w = make();
    w->invoke("Tick", 0.5);
    Time::setTimeScale(0.f);
    frames(120);
    EXPECT_EQ(w->ticks, 0);
    Time::setTimeScale(1.f);
    // The 2 s spent paused did not count: 30 frames make up the 0.5 s, and one more allows for
    // rounding.
    frames(31);
    EXPECT_EQ(w->ticks, 1);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectStopsCleanly) {
    struct SelfStopper : Component {
        int after = 0;
        Routine Go() {
            co_await nextFrame();
            object().setActive(false);
            ++after;  // the rest of this step still runs; the frame is freed after it suspends
            co_await nextFrame();
            ++after;
        }
    };
    auto* s = world().createObject("S")->addComponent<SelfStopper>();
    s->startRoutine(s->Go());
    frames(5);
    EXPECT_EQ(s->after, 1);
}

}  // namespace
}  // namespace kerb::test
