// Parking bays and passenger stops: the one-second fill and its reset, the shared passenger
// counter acting only at exactly one, the final bay's door, and the hotel bay's completion.
#include <gtest/gtest.h>

#include "BusRig.h"
#include "busdrive/Hotelfinallparking.h"
#include "busdrive/ParkingPositionScript.h"
#include "busdrive/PassengerEndPosition.h"
#include "platform/anim/Animator.h"
#include "platform/vehicles/WaypointMover.h"

namespace kerb::test {
namespace {

// Adds to the bus rig one shared fill image, two cameras and two colliders on the first bus: the
// body tagged "Player" and the roof tagged "sitcar", because the bays differ in which of them they
// answer to. The tests call the zone handlers directly instead of driving the bus in, so the
// moment of each entry and exit is exact.
class BaysTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        keys::info.write(1);
        buildCars();
        buildHud();
        fill = make("Fill", ui, false)->addComponent<Image>();
        fill->setFillAmount(0.f);  // as the HUD sets it; an image starts full
        mainCam = make("MainCam");
        parkCam = make("ParkCam", nullptr, false);
        body = zone("body", "Player", buses[0]);
        roof = zone("Roof", "sitcar", buses[0]);
    }
    // Builds a bay of either kind with the child names the tests look up. The object is created
    // inactive and switched on last, so its children and references are in place before it runs;
    // with active false the caller has to switch it on.
    template <class Bay>
    Bay* bay(const std::string& name, bool active = true) {
        Object* o = make(name, nullptr, false);
        // The position and the 90 degree heading are the values the parked buses are compared
        // with.
        o->setPosition(vec3(20.f, 0.f, 40.f));
        o->setEulerAngles(vec3(0.f, 90.f, 0.f));
        make("Marker", o);
        make("arrow", o);
        Object* chars = make("Characters", o);
        Object* passenger = make("Passenger", chars, true, "passengers");
        // Starts disabled so that a test can tell when the bay sets the passenger walking.
        passenger->addComponent<WaypointMover>()->setEnabled(false);
        passenger->addComponent<Animator>();
        auto* b = o->addComponent<Bay>();
        b->parkingImage = fill;
        b->MainCamera = mainCam;
        b->ParkingCamera = parkCam;
        if (active) o->setActive(true);
        return b;
    }
    Image* fill = nullptr;
    Object *mainCam = nullptr, *parkCam = nullptr;
    Collider *body = nullptr, *roof = nullptr;
};

TEST_F(BaysTest, LeavingBeforeTheImageFillsEmptiesItAndAFullOneParksEveryBus) {
    auto* stop = bay<ParkingPositionScript>("Stop");
    stop->OpenGateButton = make("Door", ui, false);
    start();
    Time::setTimeScale(1.f);
    stop->onZoneEnter(*body);
    EXPECT_TRUE(fill->object().activeSelf());
    seconds(0.5);
    EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.05f);
    stop->onZoneExit(*body);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.f);
    EXPECT_FALSE(fill->object().activeSelf());
    stop->onZoneEnter(*roof);  // not the bus's "Player" collider
    frames(1);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.f);
    // The second entry has to start from empty: 0.5 s is not enough, and 1.05 s in total is. Had
    // the first half second been kept, the bay would already be ready at the first of these
    // checks.
    stop->onZoneEnter(*body);
    seconds(0.5);
    EXPECT_FALSE(stop->isReadyTostartParking);
    seconds(0.55);
    EXPECT_TRUE(stop->isReadyTostartParking);
    // Only the first bus's collider entered, yet each bus in the rig must be frozen and moved to
    // the bay.
    for (Object* b : buses) {
        EXPECT_TRUE(b->getComponent<Rigidbody>()->isKinematic);
        EXPECT_FLOAT_EQ(b->position().x, 20.f);
        EXPECT_FLOAT_EQ(b->position().z, 40.f);
        EXPECT_NEAR(b->eulerAngles().y, 90.f, 1e-3f);
    }
    EXPECT_FALSE(mainCam->activeSelf());
    EXPECT_TRUE(parkCam->activeSelf());
    EXPECT_FALSE(stop->object().findChild("Marker")->activeSelf());
    EXPECT_FALSE(stop->object().findChild("arrow")->activeSelf());
    EXPECT_TRUE(stop->OpenGateButton.get()->activeSelf());
}

TEST_F(BaysTest, AStopLetsTheBusGoWhenTheSharedCountIsExactlyOne) {
    auto* stop = bay<ParkingPositionScript>("Stop");
    Object* next = make("Next", nullptr, false);
    stop->FinalPosition = next;
    stop->OpenGateButton = make("Door", ui, false);
    start();
    Time::setTimeScale(1.f);
    stop->onZoneEnter(*body);
    // Parks the bus at once, without the one-second fill, which has its own test.
    stop->ActivateParking();
    stop->DoorOpenButtonClicked();
    Object* passenger = stop->object().findChild("Characters/Passenger");
    EXPECT_TRUE(passenger->getComponent<WaypointMover>()->enabled());
    EXPECT_TRUE(passenger->getComponent<Animator>()->getBool("walk"));
    EXPECT_FALSE(stop->OpenGateButton.get()->activeSelf());

    ParkingPositionScript::PassengerCount = 2;  // two at once: not the one this bay waits for
    frames(3);
    EXPECT_TRUE(buses[0]->getComponent<Rigidbody>()->isKinematic);
    // The count is set by hand in place of a passenger reaching the end point, so the bay's
    // reaction is tested apart from the walk.
    ParkingPositionScript::PassengerCount = 1;
    frames(1);
    EXPECT_FALSE(buses[0]->getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(next->activeSelf());
    EXPECT_FALSE(fill->object().activeSelf());  // the bay goes with the bus inside it
    EXPECT_TRUE(mainCam->activeSelf());
    EXPECT_FALSE(parkCam->activeSelf());
    // After this frame the bay is expected to be destroyed, so `stop` must not be used again; the
    // check goes by name instead.
    frames(1);
    EXPECT_EQ(World::get().find("Stop"), nullptr);  // destroyed once it let the bus go
}

TEST_F(BaysTest, EveryStopResetsTheSharedCountWhenItBegins) {
    // Both counters start from a value other than zero, so that a reset of one and the survival of
    // the other can both be seen.
    ParkingPositionScript::PassengerCount = 3;
    FinalPositionScript::PassengerCount = 3;
    bay<ParkingPositionScript>("A");
    start();
    EXPECT_EQ(ParkingPositionScript::PassengerCount, 0);
    EXPECT_EQ(FinalPositionScript::PassengerCount, 3);  // a counter of its own
    ParkingPositionScript::PassengerCount = 1;
    // A second bay joins a level that is already running, and it too must clear the count that the
    // first bay shares.
    bay<ParkingPositionScript>("B");
    frames(1);
    EXPECT_EQ(ParkingPositionScript::PassengerCount, 0);
}

TEST_F(BaysTest, TheFinalBayOpensItsDoorAfterOnePointFiveSecondsAndItsPassengerCompletesTheLevel) {
    keys::CurrentLevel.write(1);
    auto* fin = bay<FinalPositionScript>("Final");
    Object* chars = fin->object().findChild("Characters");
    // Hidden before the start, so that their appearing can only come from the bay opening its
    // door.
    chars->setActive(false);
    fin->Characters = chars;
    start();
    Time::setTimeScale(1.f);
    fin->ActivateParking();
    // The two waits bracket the delay: still closed at 1.4 s, open at 1.55 s.
    seconds(1.4);
    EXPECT_FALSE(chars->activeSelf());
    seconds(0.15);
    EXPECT_TRUE(chars->activeSelf());
    EXPECT_TRUE(chars->findChild("Passenger")->getComponent<WaypointMover>()->enabled());
    // The passenger reaches the end point.
    Object* end = make("End");
    end->addComponent<PassengerEndPositionFinalPosition>();
    // The collider goes on the passenger, whose "passengers" tag is what the end point looks for;
    // the handler is then called as if the walk had finished.
    auto* pc = chars->findChild("Passenger")->addComponent<BoxCollider>();
    end->getComponent<PassengerEndPositionFinalPosition>()->onZoneEnter(*pc);
    EXPECT_FALSE(chars->findChild("Passenger")->activeSelf());
    frames(1);
    EXPECT_TRUE(completeDialog->activeSelf());
    EXPECT_EQ(keys::UserCash.read(), 200);
    EXPECT_TRUE(buses[0]->getComponent<Rigidbody>()->isKinematic);  // stays parked
}

TEST_F(BaysTest, EndPointsCountPassengersOnlyAndWaypointsOnce) {
    Object* end = make("End");
    auto* ep = end->addComponent<PassengerEndPosition>();
    ParkingPositionScript::PassengerCount = 0;
    ep->onZoneEnter(*body);  // the bus
    EXPECT_EQ(ParkingPositionScript::PassengerCount, 0);
    // Two arrivals must give exactly 2, one for each passenger, and each passenger is hidden on
    // arrival.
    for (int k = 0; k < 2; ++k) {
        Collider* p = zone("P" + std::to_string(k), "passengers");
        ep->onZoneEnter(*p);
        EXPECT_FALSE(p->object().activeSelf());
    }
    EXPECT_EQ(ParkingPositionScript::PassengerCount, 2);

    Object* wp = make("Waypoint");
    auto* next = wp->addComponent<NextPosition>();
    // Emptied first, so that the last captured line can only come from the entry that follows.
    Log::clear();
    next->onZoneEnter(*body);
    EXPECT_FALSE(wp->activeSelf());
    EXPECT_EQ(keys::NextTarget.read(), 1);
    ASSERT_FALSE(Log::captured().empty());
    EXPECT_EQ(Log::captured().back(), "Trigger Entered");
}

class HotelBayTest : public BaysTest {
protected:
    // Builds the hotel bay around the same fill image and the rig's four buses, inactive until its
    // references are set.
    Hotelfinallparking* hotel() {
        Object* o = make("Hotel", nullptr, false);
        make("parking path", o);
        auto* h = o->addComponent<Hotelfinallparking>();
        h->parkingimage = fill;
        // Here the image's object stays on and its component is switched instead, the other way
        // round from the ordinary stops; that is why these tests check enabled() and not
        // activeSelf().
        fill->object().setActive(true);
        fill->setEnabled(false);
        // Pointers to the numbered fields let one loop fill them. buses[k] and coms[k] must belong
        // to the same bus, as the bay freezes the one and turns the other.
        ObjectRef* cs[] = {&h->car1, &h->car2, &h->car3, &h->car4};
        ObjectRef* ms[] = {&h->car1com, &h->car2com, &h->car3com, &h->car4com};
        for (int k = 0; k < 4; ++k) {
            *cs[k] = buses[static_cast<size_t>(k)];
            *ms[k] = coms[static_cast<size_t>(k)];
        }
        o->setActive(true);
        return h;
    }
};

TEST_F(HotelBayTest, CompletesOnceSixSecondsAfterFillingAndTurnsTheParkedBus) {
    keys::CurrentLevel.write(2);
    Hotelfinallparking* h = hotel();
    start();
    Time::setTimeScale(1.f);
    h->onZoneEnter(*body);  // the body's own collider is not "sitcar"
    frames(2);
    EXPECT_FALSE(h->Isfinalparking);
    h->onZoneEnter(*roof);
    EXPECT_TRUE(fill->enabled());
    seconds(1.05);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);
    EXPECT_TRUE(buses[0]->getComponent<Rigidbody>()->isKinematic);  // "SelectedBus" absent: car1
    EXPECT_FALSE(buses[1]->getComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(fill->enabled());
    EXPECT_FALSE(h->object().findChild("parking path")->activeSelf());
    const float yaw = coms[0]->eulerAngles().y;
    frames(10);
    // Ten frames turn the bus 5 degrees, half a degree a frame. The yaw is read after the bay has
    // filled, so only the turning is measured.
    EXPECT_NEAR(coms[0]->eulerAngles().y - yaw, 5.f, 1e-3f);
    // The 0.05 s past the fill, the ten frames (0.17 s) and these 5.6 s make about 5.8 s; the next
    // 0.3 s carry it past six.
    seconds(5.6);  // 5.8 s since the image filled
    EXPECT_FALSE(completeDialog->activeSelf());
    seconds(0.3);
    EXPECT_TRUE(completeDialog->activeSelf());
    EXPECT_EQ(keys::UserCash.read(), 400);
    // Longer than the whole six-second wait, so a completion that repeated would have paid a
    // second time by now.
    seconds(8);
    EXPECT_EQ(keys::UserCash.read(), 400);  // once, however long the bus stays
}

TEST_F(HotelBayTest, AnyColliderLeavingEmptiesItAndAnUnknownBusFreezesNothingButStillCompletes) {
    // The rig has four buses, so 7 selects none of them.
    keys::SelectedBus.write(7);
    Hotelfinallparking* h = hotel();
    start();
    Time::setTimeScale(1.f);
    h->onZoneEnter(*roof);
    seconds(0.5);
    // The entry needs the "sitcar" roof, but an untagged collider is enough to empty the image on
    // the way out.
    h->onZoneExit(*zone("Leaf", "Untagged"));
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.f);
    EXPECT_FALSE(fill->enabled());
    EXPECT_FALSE(h->Isfinalparking);
    Log::clear();
    h->onZoneEnter(*roof);
    // One second to fill and six to complete, with 0.2 s to spare.
    seconds(7.2);
    for (Object* b : buses) EXPECT_FALSE(b->getComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(completeDialog->activeSelf());
    // Counts the captured lines naming the unknown bus: one is expected for the whole stay, not
    // one per frame.
    size_t lines = 0;
    for (const auto& l : Log::captured()) lines += l.find("SelectedBus 7") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace kerb::test
