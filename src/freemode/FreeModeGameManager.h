#pragma once
// The free-driving scene "FreeMode": places the vehicle confirmed in the showroom at the start
// point, runs the three camera views (far chase, near chase, dashboard), and offers reset, pause,
// the settings toggle, restart, the menu, a skip dialog and the completed ending. The endings
// write the outcome keys and load "Game Over", like the career controller's.
//
// Props, the finish gate and the HUD reach the running manager through `instance`.
#include <array>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Toggle;
class SmoothFollowLumo;

class FreeModeGameManager : public Component {
public:
    ObjectRef pauseMenu;
    ObjectRef OutSideCamera;  ///< the chase camera; carries SmoothFollowLumo
    ObjectRef target;         ///< the chosen vehicle, taken at onBegin
    Ref<Toggle> settingtoggle;
    ObjectRef cameradash, maincamea, greencam, blackcam;  ///< dashboard view, its overlays, outside view
    bool isPause = false;
    int cameraPosition = 1;  ///< the view the next press selects, 1 to 3
    AudioClip click;
    ObjectRef Loading;  ///< shown while a restart waits
    ObjectRef Loader;   ///< the chosen vehicle object, taken at onBegin
    std::vector<ObjectRef> BicycleList;  ///< selectable vehicles, by vehicle number
    std::vector<ObjectRef> vehicles;     ///< their transforms, by vehicle number
    ObjectRef levelstart;
    Ref<SmoothFollowLumo> smoothFollowScript;

    /// The running manager: set when one is created, empty once it is gone.
    static inline Ref<FreeModeGameManager> instance;

    static constexpr int kLevelEarning = 150;
    static constexpr float kResetLift = 3.f;       // metres
    // Below this height the vehicle has left the drivable world (metres).
    static constexpr float kOffWorldHeight = -5.f;
    static constexpr double kRestartDelay = 2.0;   // seconds of game time
    // Follow distance and height of the two chase views, metres.
    static constexpr float kFarDistance = 8.18f, kFarHeight = 4.62f;
    static constexpr float kNearDistance = 5.2f, kNearHeight = 5.82f;

    void onCreate() override;
    void onBegin() override;
    void onFrame() override;
    void onDestroy() override;

    void switchCameraFunction();
    void ResetCar1();
    void SettingTootgle();
    void PauseButton();
    void pauseFunction();
    void resumeFunction();
    void skipLevelButtonClick();
    void skipLevelyesButton();
    void skipLevelNoButton();
    void restart();
    void Menu();
    void LevelComplete();
    void playClickSound();

    /// The list index of a stored vehicle number: an unknown number falls back to vehicle 1.
    static size_t vehicleIndex(int vehicle, size_t count);

    static void describe(TypeBuilder<FreeModeGameManager>& t);

private:
    Routine Wait();
    /// Remembers where the vehicle last stood upright on its wheels, for a reset off the world.
    void noteSafeSpot(Object& car);
    struct Spot {
        vec3 position{0.f};
        float heading = 0.f;
    };
    // Sampled once a second; a reset off the world takes the oldest, a few seconds back, since
    // the newest is often right at the edge the car went over.
    std::array<Spot, 3> safeSpots_{};
    int safeSpotCount_ = 0;
    double nextSafeSpot_ = 0.0;
};

}  // namespace kerb
