#pragma once
// The end points of the passengers' walks, and the waypoints passed once. A passenger (collider
// tagged "passengers") reaching an end point counts once toward its bay's `PassengerCount` and
// leaves; a NextPosition volume counts any collider once in "NextTarget" and switches off.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class PassengerEndPosition : public Component {
public:
    void onZoneEnter(Collider& other) override;
    static void describe(TypeBuilder<PassengerEndPosition>&) {}
};

class PassengerEndPositionFinalPosition : public Component {
public:
    void onZoneEnter(Collider& other) override;
    static void describe(TypeBuilder<PassengerEndPositionFinalPosition>&) {}
};

class NextPosition : public Component {
public:
    void onZoneEnter(Collider& other) override;
    static void describe(TypeBuilder<NextPosition>&) {}
};

}  // namespace kerb
