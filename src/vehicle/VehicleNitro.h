#pragma once
// Nitro: while the on-screen button is held the vehicle is pushed along its own forward axis up
// to a speed cap, the nitro bar drains, the afterburners burn and the main camera's view widens.
// "nitro" pickups refill the bar and bring the HUD's nitro button back.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"

namespace kerb {


class VehicleNitro : public Component {
public:
    enum class Mode { Acceleration = 0, Impulse = 1 };

    Mode mode = Mode::Acceleration;
    float value = 10.f;        ///< m/s² (Acceleration) or m/s added per rendered frame (Impulse)
    float maxVelocity = 50.f;  ///< m/s of full 3D speed at or above which nothing is added
    float startLook = 60.f;    ///< normal vertical field of view of the main camera, degrees
    float EndLook = 75.f;      ///< field of view while boosting, degrees
    bool NitroClicked = false; ///< the nitro button is held
    Ref<Image> nitrobar;       ///< fill amount 0..1 is the nitro left
    bool nitrobarimage = false;  ///< a refill is pending
    ObjectRef Car1AfterBurner1, Car1AfterBurner2;  ///< flames shown while the button is held
    Ref<Rigidbody> m_rigidbody;  ///< the vehicle's body, taken at onEnable
    bool isNitro = false;        ///< the camera is in boost view
    int Selectedmode = 0;        ///< "SelectedMode" as read at onBegin

    static constexpr float kDrainPerSecond = 0.2f;  // of a full bar: it lasts 5 s of boost
    static constexpr float kWidenRate = 40.f;       // degrees per second
    static constexpr float kNarrowRate = 60.f;      // degrees per second
    static constexpr float kRefill = 95.f;          // added to the fill; the clamp makes it full

    void NitroButtonClickedDown1();
    void NitroButtonClickedUp1();

    void onEnable() override;
    void onBegin() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onZoneEnter(Collider& other) override;
    void onZoneExit(Collider& other) override;

    /// One step of widening the view toward `endLook` over `dt` seconds.
    static float widenView(float fov, float endLook, float dt);
    /// One step of narrowing the view back to `startLook` over `dt` seconds, unless boosting.
    static float narrowView(float fov, float startLook, bool boosting, float dt);

    static void describe(TypeBuilder<VehicleNitro>& t);

private:
    void setAfterBurners(bool on);
    // The career controller's nitro button, or nullptr (with one log line) without a controller.
    Object* hudNitroButton();
    Image* bar();
    bool warnedHud_ = false, warnedBar_ = false, warnedBody_ = false;
};

}  // namespace kerb
