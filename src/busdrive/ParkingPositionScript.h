#pragma once
// Passenger bays. Holding the bus inside the bay's volume fills `parkingImage` in one second of
// game time; a full image parks it: every bus of "Cars" is set into the bay and frozen, the view
// switches to the parking camera and the bay's markers go out. Then a passenger walks from the
// bay to its end point (PassengerEndPosition), and the bay reacts when its class's shared
// `PassengerCount` is exactly 1.
//
// ParkingPositionScript, a stop on the way: the open-door button sends the passenger; on
// arrival the buses are released, the next bay (`FinalPosition`) switched on and this bay
// destroyed. FinalPositionScript, the last stop: the door opens by itself 1.5 s after parking,
// and the passenger's arrival completes the level.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Image;

class PassengerBay : public Component {
public:
    bool isInParkingPosition = false;
    bool isReadyTostartParking = false;
    Ref<Image> parkingImage;
    ObjectRef MainCamera;
    ObjectRef ParkingCamera;
    /// Filled at onBegin with the first four children of "Cars".
    std::vector<ObjectRef> Buses;
    bool isPassengerIsInTheBus = false;

    static constexpr int kBusSlots = 4;

    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(Collider& other) override;
    void onZoneExit(Collider& other) override;
    virtual void ActivateParking();
    virtual void DriveBusAgain() = 0;
    virtual void DoorOpenButtonClicked() = 0;

protected:
    virtual int& passengerCount() = 0;
    /// Sends the bay's passenger (first child of its child "Characters") along its path.
    void startPassengerWalk();
    void freezeBuses(bool frozen);

    template <class T>
    static void describeBay(TypeBuilder<T>& t) {
        t.field("isInParkingPosition", &T::isInParkingPosition)
            .field("isReadyTostartParking", &T::isReadyTostartParking)
            .field("parkingImage", &T::parkingImage)
            .field("MainCamera", &T::MainCamera)
            .field("ParkingCamera", &T::ParkingCamera)
            .field("Buses", &T::Buses)
            .field("isPassengerIsInTheBus", &T::isPassengerIsInTheBus)
            .method("ActivateParking", &T::ActivateParking)
            .method("DriveBusAgain", &T::DriveBusAgain)
            .method("DoorOpenButtonClicked", &T::DoorOpenButtonClicked);
    }
};

class ParkingPositionScript : public PassengerBay {
public:
    ObjectRef OpenGateButton;
    ObjectRef FinalPosition;
    /// Passengers arrived at the stops' end points; shared by every stop bay.
    static inline int PassengerCount = 0;

    void ActivateParking() override;
    void DriveBusAgain() override;
    void DoorOpenButtonClicked() override;

    static void describe(TypeBuilder<ParkingPositionScript>& t);

protected:
    int& passengerCount() override { return PassengerCount; }
};

class FinalPositionScript : public PassengerBay {
public:
    ObjectRef Characters;
    /// Passengers arrived at the final end point; a counter of its own.
    static inline int PassengerCount = 0;

    /// Scaled seconds from parking to the door opening.
    static constexpr double kDoorDelay = 1.5;

    void ActivateParking() override;
    void DriveBusAgain() override;
    void DoorOpenButtonClicked() override;

    static void describe(TypeBuilder<FinalPositionScript>& t);

protected:
    int& passengerCount() override { return PassengerCount; }
};

}  // namespace kerb
