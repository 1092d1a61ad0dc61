#include "platform/engine/Engine.h"

#include "platform/audio/AudioListener.h"
#include "platform/automation/Autopilot.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AdMediation.h"
#include "platform/services/AdOverlay.h"
#include "platform/store/Store.h"
#include "platform/ui/UiSystem.h"

namespace kerb {

Engine::Engine()
    : world(World::get()),
      physics(PhysicsWorld::get()),
      ui(UiSystem::get()),
      ads(AdMediation::instance()),
      adOverlay(AdOverlay::get()),
      autopilot(Autopilot::get()),
      render(RenderSystem::get()),
      store(Store::instance()),
      scenes(SceneManager::get()) {}

void Engine::frame(float unscaledDt) {
    // Clocks, then onBegin for every component that has not begun.
    step("begin");
    world.beginFrame(unscaledDt);
    // The full-screen ad's timer, then the overlay, so an ad on screen takes this frame's pointer.
    step("ads");
    ads.tick();
    adOverlay.sync();
    // Pointer and key changes of the frame reach the UI (buttons, sliders, drags).
    step("ui");
    ui.dispatchEvents();
    // The autopilot writes its pedals and wheel right before the steps read them.
    step("autopilot");
    autopilot.drive();
    // Fixed steps by scaled time: every onPhysicsStep, then the Bullet step with its callbacks.
    for (int i = 0, n = world.takeFixedSteps(); i < n; ++i) {
        Time::setInFixedStep(true);
        step("physicsStepHooks");
        world.runPhysicsStepHooks();
        step("physics");
        physics.step(static_cast<float>(Time::fixedDelta()));
        Time::setInFixedStep(false);
    }
    // Components' onFrame, then due scheduled calls and routines, then onLateFrame.
    step("frameHooks");
    world.runFrameHooks();
    step("scheduledAndRoutines");
    world.runScheduledAndRoutines();
    // Moving bodies are shown between their last two step poses, for the camera and the picture.
    step("interpolate");
    physics.showInterpolated(world.stepFraction());
    step("lateFrameHooks");
    world.runLateFrameHooks();
    // Objects marked this frame go now, then a finished scene change replaces the scene.
    step("destroy");
    world.flushDestroyed();
    step("sceneChange");
    scenes.update();
    // The store writes its file a few seconds after the last change.
    step("store");
    store.tick(Time::realtime());
    // Sound for the frame's unscaled time.
    step("audio");
    AudioListener::update();
    // The ad overlay follows this frame's ad state, then the picture is drawn.
    step("render");
    adOverlay.sync();
    render.renderNow();
    // The bodies' objects are back at their step poses before anything else reads them.
    step("restorePoses");
    physics.restoreStepPoses();
    // Key and pointer edges stay visible to every step above, so they are cleared last.
    step("inputEnd");
    Input::endFrame();
}

void Engine::reset() {
    world.reset();
    physics.reset();
    ui.reset();
    ads.reset();
    adOverlay.reset();
    autopilot.reset();
    AudioListener::reset();
    Input::reset();
}

}  // namespace kerb
