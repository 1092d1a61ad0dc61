/*
 * Runs a free-driving session from spawn to result. onBegin resolves the stored vehicle number
 * against two parallel lists, places that car at the start, hangs the dashboard view in it and
 * applies the first camera view. After that, onFrame keeps the manager's own object on the car and
 * samples safe spots, and ResetCar1 draws on both. The button methods stop and restart play
 * through the global time scale, and the endings write the outcome keys before they load the
 * result scene.
 */
#include "freemode/FreeModeGameManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "menus/SceneNames.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/core/World.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "state/Keys.h"
#include "world/SmoothFollowLumo.h"

namespace kerb {


void FreeModeGameManager::describe(TypeBuilder<FreeModeGameManager>& t) {
    t.field("pauseMenu", &FreeModeGameManager::pauseMenu)
        .field("OutSideCamera", &FreeModeGameManager::OutSideCamera)
        .field("target", &FreeModeGameManager::target)
        .field("settingtoggle", &FreeModeGameManager::settingtoggle)
        .field("cameradash", &FreeModeGameManager::cameradash)
        .field("maincamea", &FreeModeGameManager::maincamea)
        .field("greencam", &FreeModeGameManager::greencam)
        .field("blackcam", &FreeModeGameManager::blackcam)
        .field("isPause", &FreeModeGameManager::isPause)
        .field("cameraPosition", &FreeModeGameManager::cameraPosition)
        .field("click", &FreeModeGameManager::click)
        .field("Loading", &FreeModeGameManager::Loading)
        .field("Loader", &FreeModeGameManager::Loader)
        .field("BicycleList", &FreeModeGameManager::BicycleList)
        .field("vehicles", &FreeModeGameManager::vehicles)
        .field("levelstart", &FreeModeGameManager::levelstart)
        .field("smoothFollowScript", &FreeModeGameManager::smoothFollowScript)
        .method("switchCameraFunction", &FreeModeGameManager::switchCameraFunction)
        .method("ResetCar1", &FreeModeGameManager::ResetCar1)
        .method("SettingTootgle", &FreeModeGameManager::SettingTootgle)
        .method("PauseButton", &FreeModeGameManager::PauseButton)
        .method("pauseFunction", &FreeModeGameManager::pauseFunction)
        .method("resumeFunction", &FreeModeGameManager::resumeFunction)
        .method("skipLevelButtonClick", &FreeModeGameManager::skipLevelButtonClick)
        .method("skipLevelyesButton", &FreeModeGameManager::skipLevelyesButton)
        .method("skipLevelNoButton", &FreeModeGameManager::skipLevelNoButton)
        .method("restart", &FreeModeGameManager::restart)
        .method("Menu", &FreeModeGameManager::Menu)
        .method("LevelComplete", &FreeModeGameManager::LevelComplete)
        .method("playClickSound", &FreeModeGameManager::playClickSound);
}

namespace {
// Designer-set objects may be left empty in a scene: skip them instead of failing.
void setShown(const ObjectRef& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}
}  // namespace

// Stored numbers are 1-based: with 3 vehicles, 2 gives index 1, while 0, -1 and 4 give index 0. An
// empty list also gives 0, so callers must check the size before indexing.
size_t FreeModeGameManager::vehicleIndex(int vehicle, size_t count) {
    if (vehicle >= 1 && static_cast<size_t>(vehicle) <= count) return static_cast<size_t>(vehicle - 1);
    return 0;
}

void FreeModeGameManager::onCreate() { instance = this; }

void FreeModeGameManager::onDestroy() {
    // Cleared only while it still refers to this manager, so that destroying an old one cannot
    // wipe out a newer one that has already registered itself.
    if (instance.get() == this) instance = nullptr;
}

void FreeModeGameManager::onBegin() {
    const int stored = keys::Vehicle.read(keys::Vehicle.forFreeMode);
    // The lists are parallel, so a vehicle counts as selectable only if both have an entry for it.
    const size_t count = std::min(vehicles.size(), BicycleList.size());
    const size_t i = vehicleIndex(stored, count);
    // A mismatch means the fallback was taken: stored 5 with 3 vehicles gives i = 0, and 1 differs
    // from 5. A negative number becomes a huge size_t and differs as well.
    if (count > 0 && i + 1 != static_cast<size_t>(stored)) {
        Log::line(fmt::format("Vehicle {} is not one of the {} vehicles: driving vehicle 1", stored, count));
        // The kit's manager read the same number and drives nothing: hand it the fallback.
        if (VehicleManager* kit = world().findComponent<VehicleManager>()) kit->selectVehicle(static_cast<int>(i));
    }
    if (i < vehicles.size()) target = vehicles[i];
    Application::setSleepTimeout(SleepTimeout::Never);
    if (i < BicycleList.size()) Loader = BicycleList[i];
    if (Object* car = Loader.get()) {
        car->setActive(true);
        if (Object* start = levelstart.get()) {
            car->setPosition(start->position());
            car->setRotation(start->rotation());
        }
        // The dashboard view rides in the chosen vehicle, at the seat offset the scene gives it.
        if (Object* dash = cameradash.get()) {
            // Read before the reparenting and written back after it, so the scene's offset ends up
            // measured from the car.
            const vec3 seat = dash->localPosition();
            dash->setParent(car, false);
            dash->setLocalPosition(seat);
            dash->setLocalRotation(quat(1.f, 0.f, 0.f, 0.f));
        }
    }
    if (Object* cam = OutSideCamera.get()) smoothFollowScript = cam->getComponent<SmoothFollowLumo>();
    // The chase camera found no vehicle for an unknown number: it follows the fallback instead.
    if (SmoothFollowLumo* follow = smoothFollowScript.get(); follow && !follow->target.get()) follow->target = target;
    // The switch shows the view numbered here and then advances the number, so this starts in the
    // far chase view and leaves 2 for the next press. The follow script must be resolved by now,
    // or its distances would stay unset.
    cameraPosition = 1;
    switchCameraFunction();
}

void FreeModeGameManager::onFrame() {
    if (Object* t = target.get()) {
        // ResetCar1 lifts the car from this position, so the manager's own place is working state
        // and not decoration.
        object().setPosition(t->position());
        noteSafeSpot(*t);
    }
}

namespace {
// Heading from the forward axis laid flat: a car on its roof or side keeps the way it faced.
float headingOf(const Object& car) {
    // Facing +z gives 0 degrees and facing +x gives 90, which matches the yaw that ResetCar1
    // writes back.
    const vec3 f = car.rotation() * vec3(0.f, 0.f, 1.f);
    if (f.x * f.x + f.z * f.z < 1e-4f) return car.eulerAngles().y;  // nose straight up or down
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

// Filters the car's pose before storing it: a spot must be fairly level, above the off-world
// height and have at least three wheels on the ground. Without a VehicleController nothing is
// recorded, and a reset off the world then just lifts the car where it is.
void FreeModeGameManager::noteSafeSpot(Object& car) {
    const vec3 up = car.rotation() * vec3(0.f, 1.f, 0.f);
    // up.y is the cosine of the lean, so 0.8 allows roughly 37 degrees from upright.
    if (up.y < 0.8f || car.position().y < kOffWorldHeight) return;
    const auto* v = car.getComponent<VehicleController>();
    if (!v) return;
    int grounded = 0;
    for (const auto& w : v->wheels())
        if (const WheelCollider* wc = w.get(); wc && wc->isGrounded()) ++grounded;
    if (grounded < 3 || Time::time() < nextSafeSpot_) return;
    nextSafeSpot_ = Time::time() + 1.0;
    // Rotating through reverse iterators shifts everything one slot back: A, B, C becomes C, A, B.
    // The next line then overwrites C, the oldest, in slot 0.
    std::rotate(safeSpots_.rbegin(), safeSpots_.rbegin() + 1, safeSpots_.rend());  // newest first
    safeSpots_[0] = {car.position(), headingOf(car)};
    // Stops at the array size, so safeSpotCount_ - 1 is the index of the oldest valid entry even
    // before the array has filled.
    safeSpotCount_ = std::min(safeSpotCount_ + 1, static_cast<int>(safeSpots_.size()));
}

// cameraPosition names the view to show now, and each case stores the one that follows: 1 far
// chase, 2 near chase, 3 dashboard, then 1 again. Other values change nothing.
void FreeModeGameManager::switchCameraFunction() {
    playClickSound();
    SmoothFollowLumo* follow = smoothFollowScript.get();
    switch (cameraPosition) {
        case 1:
            setShown(maincamea, true);
            setShown(cameradash, false);
            setShown(greencam, false);
            setShown(blackcam, false);
            if (follow) {
                follow->distance = kFarDistance;
                follow->height = kFarHeight;
            }
            cameraPosition = 2;
            break;
        case 2:
            // Only the follow distances change, because the outside camera is still on from case
            // 1.
            if (follow) {
                follow->distance = kNearDistance;
                follow->height = kNearHeight;
            }
            cameraPosition = 3;
            break;
        case 3:
            setShown(maincamea, false);
            setShown(cameradash, true);
            setShown(greencam, true);
            setShown(blackcam, true);
            cameraPosition = 1;
            break;
        default:
            break;
    }
}

void FreeModeGameManager::ResetCar1() {
    Object* car = target.get();
    if (!car) return;
    // From where the manager stood at the last frame, so two presses in one frame lift once.
    vec3 at = object().position();
    float heading = headingOf(*car);
    // Fallen off the world: lifting 3 m would leave it falling, so back to where it last stood.
    if (at.y < kOffWorldHeight && safeSpotCount_ > 0) {
        // Samples are at least a second apart, so with three stored this one is two seconds old or
        // more.
        const Spot& back = safeSpots_[safeSpotCount_ - 1];
        at = back.position;
        heading = back.heading;
    }
    car->setPosition(at + vec3(0.f, kResetLift, 0.f));
    // Upright and at rest: a car reset on its roof would otherwise land on its roof again.
    car->setEulerAngles({0.f, heading, 0.f});
    // Moving the object does not cancel its momentum; without this a falling car would go on
    // falling from the new place.
    if (auto* rb = car->getComponent<Rigidbody>()) {
        rb->setVelocity(vec3(0.f));
        rb->setAngularVelocity(vec3(0.f));
    }
}

void FreeModeGameManager::SettingTootgle() {
    const Toggle* toggle = settingtoggle.get();
    // An empty toggle reference is stored as 0, the same as a toggle that is off.
    keys::Control.write(toggle && toggle->isOn ? 1 : 0);
}

void FreeModeGameManager::PauseButton() {
    playClickSound();
    pauseFunction();
}

void FreeModeGameManager::pauseFunction() {
    // FreeModeKeys reads this flag to choose between pausing and resuming and to hold back the
    // driving keys, so it must change together with the time scale.
    isPause = true;
    Time::setTimeScale(0.f);
    setShown(pauseMenu, true);
}

void FreeModeGameManager::resumeFunction() {
    isPause = false;
    setShown(pauseMenu, false);
    Time::setTimeScale(1.f);
}

// Freezes the game without setting isPause, which is why FreeModeKeys tests the skip dialog
// separately.
void FreeModeGameManager::skipLevelButtonClick() {
    playClickSound();
    Time::setTimeScale(0.f);
}

void FreeModeGameManager::skipLevelyesButton() {
    Time::setTimeScale(1.f);
    // A skip earns nothing: without this the result screen would credit the last level's
    // earning a second time.
    keys::Earning.write(0);
    keys::GameOver.write(keys::GameOverKey::levelSkipped);
    keys::PlayedScene.write(scenes::FreeMode);
    SceneManager::get().loadScene(scenes::GameOver);
}

// Going through resumeFunction also hides the pause menu and clears isPause, so play continues
// even if the dialog was opened from a paused game.
void FreeModeGameManager::skipLevelNoButton() {
    Time::setTimeScale(1.f);
    resumeFunction();
}

void FreeModeGameManager::restart() {
    playClickSound();
    // Wait counts game time, so at a time scale of 0, as left by the pause menu, the restart would
    // never come.
    Time::setTimeScale(1.f);
    setShown(Loading, true);
    startRoutine(Wait());
}

Routine FreeModeGameManager::Wait() {
    co_await wait(kRestartDelay);
    SceneManager::get().loadScene(scenes::FreeMode);
}

void FreeModeGameManager::Menu() {
    playClickSound();
    Time::setTimeScale(1.f);
    SceneManager::get().loadScene(scenes::MainMenu);
}

// Reached from the finish gate when it has no bindings. The fixed earning replaces whatever an
// earlier run left in the key.
void FreeModeGameManager::LevelComplete() {
    keys::Earning.write(kLevelEarning);
    keys::GameOver.write(keys::GameOverKey::levelComplete);
    keys::PlayedScene.write(scenes::FreeMode);
    SceneManager::get().loadScene(scenes::GameOver);
}

void FreeModeGameManager::playClickSound() {
    // Without an AudioSource on the manager's object the buttons still work, just silently.
    if (AudioSource* s = object().getComponent<AudioSource>()) s->playOneShot(click);
}

}  // namespace kerb
