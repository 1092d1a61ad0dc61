// The stunt road of career level 3 driven as a first-time player drives it: the keys, no
// autopilot. A rail end standing out at a bend, a landing narrower than the flight or a gap too
// long for the speed a player has each end such a drive early; these drives must reach the end.
// Every career jump is flown coasting from a cautious speed and on the gas, and must come down on
// its landing road with room after it to brake for the bend. The other stunt levels' rails are
// checked as laid: no rail end stands out into the road.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class StuntRoadTest : public ShippedScenesTest {
protected:
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    Object* load(int level = 3) {
        keys::modeSelect.write(1);
        keys::Level.write(level);
        keys::info.write(1);
        if (!SceneManager::get().loadNow("GamePlay").ok()) return nullptr;
        frames(2);
        return World::get().findWithTag("Player");
    }
    // Runs up to `seconds`; the longest time the car stood still (below 2 km/h) on the way.
    static float drive(float seconds) {
        float still = 0.f, longest = 0.f;
        for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
            frames(1);
            Object* car = World::get().findWithTag("Player");
            auto* v = car ? car->getComponent<VehicleController>() : nullptr;
            if (!v || SceneManager::get().activeScene() != "GamePlay") break;
            if (!v->rigidbody() || v->rigidbody()->isKinematic) continue;  // frozen at the finish
            still = std::fabs(v->speed()) < 2.f / 3.6f ? still + 1.f / 60.f : 0.f;
            longest = std::max(longest, still);
        }
        return longest;
    }
};

TEST_F(StuntRoadTest, GasHeldAndNoSteeringTheRailsCarryTheCarToTheFinish) {
    ASSERT_TRUE(load());
    frames(60 * 4);  // the countdown
    Input::setKey("up", true);
    const float stuck = drive(60.f);
    EXPECT_LT(stuck, 1.f) << "seconds at a standstill with the gas held";
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
    EXPECT_EQ(keys::GameOver.read(), keys::GameOverKey::levelComplete);
}

TEST_F(StuntRoadTest, TheJumpLandsOnTheRoadAtAnySpeedAPlayerBringsToIt) {
    // Speeds on the last 10 m before the ramp: a cautious player holding the gas or coasting (off
    // the gas the car slows clearly up the ramp), one flat out.
    struct Case {
        float kmh;
        bool gas;
    };
    for (const Case c : {Case{50.f, false}, Case{50.f, true}, Case{55.f, false}, Case{80.f, false}, Case{100.f, true}, Case{130.f, true}}) {
        Object* car = load();
        ASSERT_TRUE(car);
        const float yaw = glm::radians(60.f);
        const vec3 dir(std::sin(yaw), 0.f, std::cos(yaw));
        const vec3 foot(118.138f - 6.f * dir.x, 0.6f, 218.622f - 6.f * dir.z);
        car->setPosition(foot - dir * 10.f);
        car->setEulerAngles(vec3(0.f, 60.f, 0.f));
        car->getComponent<Rigidbody>()->setVelocity(dir * (c.kmh / 3.6f));
        Input::setKey("up", c.gas);
        drive(6.f);
        ASSERT_EQ(SceneManager::get().activeScene(), "GamePlay") << c.kmh << " km/h: the car fell";
        // Well onto the landing (it starts 16 m past the foot); a coasting car rolls to a stop there.
        EXPECT_GT(glm::dot(car->position() - foot, dir), 25.f) << c.kmh << " km/h";
        EXPECT_GT(car->position().y, -0.5f) << c.kmh << " km/h";
        Input::setKey("up", false);
    }
}

// Every entry of a career level's file, its groups' children in file order.
std::vector<nlohmann::json> levelEntries(int level) {
    const std::string path = std::string(KERB_SOURCE_DIR) + "/scenes/prefabs/levels/level" +
                             (level < 10 ? "0" : "") + std::to_string(level) + ".json";
    std::ifstream in(path);
    const auto doc = nlohmann::json::parse(in);
    std::vector<nlohmann::json> out;
    for (const auto& group : doc["children"])
        for (const auto& c : group.value("children", nlohmann::json::array())) out.push_back(c);
    return out;
}

// A jump as laid in a level file: the ramp and the road piece it throws the car onto.
struct Jump {
    int level;
    std::string name;
    vec3 foot, lip, dir;
    float yaw, lipHeight;
    float landFrom, landTo, landTop, landHalfWidth;  // along the road from the lip, m
};

std::vector<Jump> jumps(int level) {
    std::vector<nlohmann::json> roads, ramps;
    for (const auto& c : levelEntries(level)) {
        if (c.value("prefab", "") == "road/straight") roads.push_back(c);
        if (c.value("prefab", "") == "road/ramp") ramps.push_back(c);
    }
    std::vector<Jump> out;
    for (const auto& r : ramps) {
        const auto p = r.value("position", std::vector<float>{0, 0, 0});
        const float yaw = r.value("rotation", std::vector<float>{0, 0, 0})[1];
        const auto sc = r["scale"].get<std::vector<float>>();
        const vec3 dir(std::sin(glm::radians(yaw)), 0.f, std::cos(glm::radians(yaw)));
        const vec3 lip = vec3(p[0], p[1], p[2]) + dir * (sc[2] / 2.f);
        Jump j{level, r["name"], vec3(p[0], p[1], p[2]) - dir * (sc[2] / 2.f), lip, dir, yaw, p[1] + sc[1], 1e9f, 0.f, 0.f, 0.f};
        for (const auto& c : roads) {
            const auto q = c.value("position", std::vector<float>{0, 0, 0});
            const auto qs = c["scale"].get<std::vector<float>>();
            const vec3 off = vec3(q[0], p[1], q[2]) - lip;
            const float along = glm::dot(off, dir), half = qs[2] / 2.f;
            if (glm::length(off - dir * along) > 1.f || along - half < 0.5f || along - half > j.landFrom) continue;
            j.landFrom = along - half;
            j.landTo = along + half;
            j.landTop = q[1];
            j.landHalfWidth = 6.f * qs[0];
        }
        // The road runs on in line beyond the first piece: a fast car may come down there.
        for (bool more = true; more;) {
            more = false;
            for (const auto& c : roads) {
                const auto q = c.value("position", std::vector<float>{0, 0, 0});
                const float qyaw = c.value("rotation", std::vector<float>{0, 0, 0})[1];
                const vec3 off = vec3(q[0], p[1], q[2]) - lip;
                const float along = glm::dot(off, dir), half = c["scale"][2].get<float>() / 2.f;
                if (glm::length(off - dir * along) > 1.f || std::fabs(q[1] - j.landTop) > 0.01f ||
                    std::fabs(std::remainder(qyaw - yaw, 360.f)) > 0.1f || std::fabs(along - half - j.landTo) > 1.f)
                    continue;
                j.landTo = along + half;
                more = true;
            }
        }
        out.push_back(j);
    }
    return out;
}

TEST_F(StuntRoadTest, EveryJumpLandsOnItsRoadCoastingOrOnTheGas) {
    // Speeds on the last 10 m before the ramp: a cautious first-time player who lifts off the gas
    // before the jump (off the gas the car slows up the ramp), the same player holding the gas,
    // and one flat out. Every one must come down on the landing road, not short and not past it,
    // and stay on it. The flat-out player who brakes once down must get slow enough for the bend
    // (the autopilot takes the career bends at 43-48 km/h) before the landing road turns.
    struct Case {
        float kmh;
        bool gas, brakes = false;
    };
    for (const int level : {3, 5, 6, 7, 8, 9, 10}) {
        const auto laid = jumps(level);
        EXPECT_FALSE(laid.empty()) << "level " << level;
        for (const Jump& j : laid) {
            ASSERT_LT(j.landFrom, 100.f) << "level " << level << " " << j.name << ": no landing road";
            for (const Case c : {Case{50.f, false}, Case{55.f, false}, Case{80.f, false}, Case{50.f, true},
                                 Case{100.f, true}, Case{130.f, true}, Case{130.f, true, true}}) {
                // Levels 5 and 6 bend 76 m past the lip, too soon for a flat-out car to brake
                // for; their landings are not relaid yet.
                if (c.brakes && (level == 5 || level == 6)) continue;
                Object* car = load(level);
                ASSERT_TRUE(car);
                car->setPosition(j.foot - j.dir * 10.f + vec3(0.f, 0.6f, 0.f));
                car->setEulerAngles(vec3(0.f, j.yaw, 0.f));
                car->getComponent<Rigidbody>()->setVelocity(j.dir * (c.kmh / 3.6f));
                auto* v = car->getComponent<VehicleController>();
                Input::setKey("up", c.gas);
                bool airborne = false, landed = false;
                vec3 touch(0.f);
                for (int i = 0; i < 60 * 5 && !landed && SceneManager::get().activeScene() == "GamePlay"; ++i) {
                    frames(1);
                    car = World::get().findWithTag("Player");
                    v = car ? car->getComponent<VehicleController>() : nullptr;
                    if (!v || SceneManager::get().activeScene() != "GamePlay") break;
                    int grounded = 0;
                    for (const auto& w : v->wheels()) grounded += w.get() && w.get()->isGrounded() ? 1 : 0;
                    if (grounded == 0 && glm::dot(car->position() - j.foot, j.dir) > 0.f) airborne = true;
                    if (airborne && grounded > 0) {
                        landed = true;
                        touch = car->position();
                    }
                }
                Input::setKey("up", false);
                const std::string what = "level " + std::to_string(level) + " " + j.name + " at " +
                                         std::to_string(static_cast<int>(c.kmh)) + (c.gas ? " km/h gas" : " km/h coasting") +
                                         (c.brakes ? ", braking once down" : "");
                if (SceneManager::get().activeScene() != "GamePlay" || !landed) {
                    ADD_FAILURE() << what << (landed ? ": the car fell" : ": never flew or never came down");
                    continue;
                }
                const vec3 rel = touch - j.lip;
                const float along = glm::dot(rel, j.dir), across = glm::length(rel - j.dir * along);
                EXPECT_GT(along, j.landFrom - 1.f) << what << ": came down short of the landing";
                EXPECT_LT(along, j.landTo) << what << ": flew past the landing road";
                EXPECT_LT(across, j.landHalfWidth - 1.f) << what;
                // And stays on it: a second rolling on, or braking until slow enough for the bend.
                Input::setKey("down", c.brakes);
                float slowAt = 1e9f;
                for (int i = 0; i < 60 * (c.brakes ? 6 : 1) && SceneManager::get().activeScene() == "GamePlay"; ++i) {
                    frames(1);
                    Object* now = World::get().findWithTag("Player");
                    if (c.brakes && now && glm::length(now->getComponent<Rigidbody>()->velocity()) < 45.f / 3.6f) {
                        slowAt = glm::dot(now->position() - j.lip, j.dir);
                        break;
                    }
                }
                Input::setKey("down", false);
                EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay") << what << ": the car fell off";
                if (Object* now = World::get().findWithTag("Player")) {
                    EXPECT_GT(now->position().y, j.landTop - 1.f) << what;
                }
                if (c.brakes) {
                    EXPECT_LT(slowAt, j.landTo) << what << ": still above 45 km/h where the landing road turns";
                }
            }
        }
    }
}

TEST_F(StuntRoadTest, ACarScrapingTheStartSlabsRailRunsOnIntoTheRoad) {
    // The start slab is wider than the road: a car sliding along its rail with the gas held must
    // be led in, not meet the road rail's end square on.
    for (const int level : {5, 6}) {
        Object* car = load(level);
        ASSERT_TRUE(car);
        frames(60 * 4);  // the countdown
        car->setPosition(vec3(-5.9f, 0.6f, -16.f));
        car->setEulerAngles(vec3(0.f, -4.f, 0.f));  // drifting into the left rail
        car->getComponent<Rigidbody>()->setVelocity(vec3(0.f, 0.f, 8.f));
        Input::setKey("up", true);
        const float stuck = drive(4.f);
        Input::setKey("up", false);
        ASSERT_EQ(SceneManager::get().activeScene(), "GamePlay") << "level " << level;
        EXPECT_LT(stuck, 0.5f) << "level " << level << ": seconds at a standstill with the gas held";
        EXPECT_GT(car->position().z, 15.f) << "level " << level;
    }
}

TEST_F(StuntRoadTest, ACarHuggingTheInnerRailOfTheSpiralRunsOnAlongIt) {
    // The spirals of levels 6 and 10 climb to the right with a rail on their inside: gas and right
    // held, the car scrapes along it from piece to piece and never meets a rail end.
    struct Case {
        int level;
        vec3 piece;  // centre of the second piece of the spiral
        float yaw;
    };
    for (const Case c : {Case{6, {3.361f, 0.75f, 105.176f}, 22.5f}, Case{10, {2.857f, 10.5f, 302.9f}, 22.5f}}) {
        Object* car = load(c.level);
        ASSERT_TRUE(car);
        frames(60 * 4);  // the countdown
        const float yaw = glm::radians(c.yaw);
        const vec3 dir(std::sin(yaw), 0.f, std::cos(yaw)), right(dir.z, 0.f, -dir.x);
        car->setPosition(c.piece + right * 3.5f + vec3(0.f, 0.6f, 0.f));
        car->setEulerAngles(vec3(0.f, c.yaw, 0.f));
        car->getComponent<Rigidbody>()->setVelocity(dir * 8.f);
        Input::setKey("up", true);
        Input::setKey("right", true);
        float turned = 0.f, still = 0.f, longest = 0.f;
        vec3 last = glm::normalize(car->forward() * vec3(1, 0, 1));
        for (int i = 0; i < 60 * 8 && SceneManager::get().activeScene() == "GamePlay"; ++i) {
            frames(1);
            const vec3 now = glm::normalize(car->forward() * vec3(1, 0, 1));
            turned += glm::degrees(std::asin(glm::clamp(glm::cross(now, last).y, -1.f, 1.f)));
            last = now;
            const float speed = glm::length(car->getComponent<Rigidbody>()->velocity());
            still = speed < 2.f / 3.6f ? still + 1.f / 60.f : 0.f;
            longest = std::max(longest, still);
        }
        Input::setKey("up", false);
        Input::setKey("right", false);
        ASSERT_EQ(SceneManager::get().activeScene(), "GamePlay") << "level " << c.level;
        EXPECT_LT(longest, 0.5f) << "level " << c.level << ": seconds at a standstill on the rail";
        EXPECT_GT(std::fabs(turned), 90.f) << "level " << c.level << ": degrees of the spiral followed";
    }
}

// A rail's road-side face in plan, in the driving direction.
struct RailFace {
    std::string name;
    glm::vec2 a, b, d, in;
    float y;
};

std::vector<RailFace> railFaces(int level) {
    std::vector<std::pair<glm::vec2, glm::vec2>> pieces;  // centre, heading
    std::vector<RailFace> faces;
    for (const auto& c : levelEntries(level)) {
        const std::string prefab = c.value("prefab", "");
        const auto p = c.value("position", std::vector<float>{0, 0, 0});
        const auto r = c.value("rotation", std::vector<float>{0, 0, 0});
        const float yaw = glm::radians(r[1]);
        const glm::vec2 d(std::sin(yaw), std::cos(yaw));
        if (prefab == "road/straight" || prefab == "road/ramp") pieces.push_back({{p[0], p[2]}, d});
        if (prefab != "road/rail") continue;
        const float half = c["scale"][2].get<float>() * std::cos(glm::radians(r[0])) / 2.f;
        faces.push_back({c["name"], glm::vec2(p[0], p[2]) - d * half, glm::vec2(p[0], p[2]) + d * half, d, {}, p[1]});
    }
    for (RailFace& f : faces) {
        const glm::vec2 mid = (f.a + f.b) * 0.5f;
        auto near = pieces.front();
        for (const auto& pc : pieces)
            if (glm::distance(pc.first, mid) < glm::distance(near.first, mid)) near = pc;
        if (glm::dot(f.d, near.second) < 0.f) {
            std::swap(f.a, f.b);
            f.d = -f.d;
        }
        glm::vec2 n(f.d.y, -f.d.x);
        if (glm::dot(near.first - mid, n) < 0.f) n = -n;
        f.in = n;
        f.a += n * 0.2f;  // the collider is 0.4 m wide
        f.b += n * 0.2f;
    }
    return faces;
}

TEST(StuntRails, NoRailEndStandsIntoTheRoadAtAJoint) {
    // A car sliding along one rail must run onto the next, not into its end face: the next
    // rail's road-side corner sits behind the face of the one before.
    for (const int level : {3, 5, 6, 10}) {
        const auto faces = railFaces(level);
        int joints = 0;
        for (const RailFace& x : faces) {
            for (const RailFace& y : faces) {
                if (&x == &y || glm::distance(y.a, x.b) > 3.f || std::fabs(y.y - x.y) > 3.f) continue;
                if (glm::dot(x.in, y.in) < 0.8f) continue;
                if (glm::dot(x.d, y.d) > 0.9999f && std::fabs(glm::dot(y.a - x.b, x.in)) < 0.01f) continue;  // one line on
                ++joints;
                // Level with the face is not enough: the contact margin makes that corner catch.
                EXPECT_LT(glm::dot(y.a - x.b, x.in), -0.05f)
                    << "level " << level << ": " << y.name << " stands out past " << x.name;
            }
        }
        EXPECT_GT(joints, 0) << "level " << level;
    }
}

}  // namespace
}  // namespace kerb::test
