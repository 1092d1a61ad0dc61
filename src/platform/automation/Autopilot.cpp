#include "platform/automation/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "platform/automation/AutopilotHint.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Breakable.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb {

namespace {

constexpr float kNoLimit = std::numeric_limits<float>::infinity();
constexpr float kDegPerRad = 57.2957795f;

vec3 flat(vec3 v) { return {v.x, 0.f, v.z}; }

float flatLength(vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

vec3 flatDir(vec3 v) {
    const float l = flatLength(v);
    return l > 1e-5f ? vec3(v.x / l, 0.f, v.z / l) : vec3(0.f, 0.f, 1.f);
}

// Signed horizontal angle from a to b, radians, positive turning right (+Z toward +X).
float signedAngle(vec3 a, vec3 b) {
    a = flatDir(a);
    b = flatDir(b);
    return std::atan2(a.z * b.x - a.x * b.z, a.x * b.x + a.z * b.z);
}

// Where to drive for a target: the middle of its volume when it has one.
vec3 aimPoint(const Object& o) {
    if (const Collider* c = o.getComponent<Collider>()) return c->bounds().center;
    if (const Collider* c = o.getComponentInChildren<Collider>()) return c->bounds().center;
    return o.position();
}

bool anyWheelGrounded(const VehicleController& v) {
    bool any = false;
    for (const auto& w : v.wheels())
        if (const WheelCollider* wc = w.get()) {
            if (wc->isGrounded()) return true;
            any = true;
        }
    return !any;  // a vehicle without wheels never counts as flying
}

}  // namespace

VehicleController* Autopilot::playerVehicle() {
    const World& w = World::get();
    for (Component* c : w.componentsOf(typeInfoOf<VehicleManager>())) {
        auto* m = static_cast<VehicleManager*>(c);
        if (m->isActiveAndEnabled() && m->currentVehicle()) return m->currentVehicle();
    }
    for (Component* c : w.componentsOf(typeInfoOf<VehicleController>()))
        if (c->isActiveAndEnabled()) return static_cast<VehicleController*>(c);
    return nullptr;
}

VehicleStandardInput* Autopilot::inputOf(VehicleController* v) {
    // Held between frames; looked for again only when the inputs in the scene change or the one
    // held lets go of this vehicle.
    const TypeInfo& type = typeInfoOf<VehicleStandardInput>();
    const uint64_t version = World::get().componentsVersion(type);
    VehicleStandardInput* in = input_.get();
    if (version == inputsVersion_ && (!in || (in->isActiveAndEnabled() && in->target.get() == v))) return in;
    inputsVersion_ = version;
    input_ = {};
    for (Component* c : World::get().componentsOf(type)) {
        auto* candidate = static_cast<VehicleStandardInput*>(c);
        if (candidate->isActiveAndEnabled() && candidate->target.get() == v) {
            input_ = candidate;
            break;
        }
    }
    return input_.get();
}

const std::vector<Rigidbody*>& Autopilot::otherBodies(const Rigidbody* own) {
    const uint64_t version = World::get().componentsVersion(typeInfoOf<Rigidbody>());
    if (version != bodiesVersion_ || own != bodiesOwner_) {
        bodiesVersion_ = version;
        bodiesOwner_ = own;
        bodies_.clear();
        // Breakable props (lamp posts, held kinematic until hit) are never traffic, and a level
        // has dozens of them.
        for (Component* c : World::get().componentsOf(typeInfoOf<Rigidbody>()))
            if (c != own && !c->object().getComponent<Breakable>()) bodies_.push_back(static_cast<Rigidbody*>(c));
    }
    return bodies_;
}

Autopilot& Autopilot::get() {
    static Autopilot a;
    return a;
}

const char* Autopilot::modeName(Mode m) {
    switch (m) {
        case Mode::Idle: return "idle";
        case Mode::Driving: return "driving";
        case Mode::BackingOff: return "backing off";
        case Mode::Finished: return "finished";
    }
    return "?";
}

void Autopilot::setOn(bool on) {
    if (on_ && !on) letGo();
    if (on != on_) forget();
    on_ = on;
}

void Autopilot::reset() {
    if (on_) letGo();
    on_ = false;
    forget();
}

void Autopilot::forget() {
    vehicle_ = {};
    target_ = {};
    targetTag_.clear();
    status_ = {};
    points_.clear();
    path_.clear();
    segment_ = 0;
    stuckFor_ = reverseFor_ = flippedFor_ = reverseSteer_ = lastRace_ = 0.f;
    failedBackOffs_ = 0;
    others_.clear();
    tick_ = 0;
    stopAtTarget_ = false;
    input_ = {};
    inputsVersion_ = bodiesVersion_ = ~0ull;
    bodiesOwner_ = nullptr;
    bodies_.clear();
    wheelbase_ = 0.f;
}

void Autopilot::letGo() {
    VehicleController* v = vehicle_.get();
    if (!v) return;
    send(*v, inputOf(v), 0.f, 0.f);
    v->rawInputs = false;  // the player's aids are back
}

void Autopilot::send(VehicleController& v, VehicleStandardInput* in, float race, float steer, float handbrake) {
    lastRace_ = race;
    if (in) {
        in->SetRaceInput(race);
        in->SetSteerInput(steer);
        in->myhandbrakeinput = handbrake;
        return;
    }
    v.handbrakeInput = handbrake;
    // A vehicle without the kit's input: set what the input would have set.
    v.steerInput = steer;
    v.throttleInput = std::max(race, 0.f);
    v.brakeInput = std::max(-race, 0.f);
}

Object* Autopilot::findTarget(const vec3& from) const {
    if (goals_)
        if (Object* t = goals_->target(from)) return t;
    for (const char* tag : {"CheckPoint", "Finish", "EndPoint"}) {
        Object* best = nullptr;
        float bestDist = kNoLimit;
        for (Object* o : World::get().findAllWithTag(tag)) {
            if (!o->activeInHierarchy()) continue;
            const float d = glm::length(aimPoint(*o) - from);
            if (d < bestDist) {
                bestDist = d;
                best = o;
            }
        }
        if (best) return best;
    }
    return nullptr;
}

void Autopilot::planPath(VehicleController& v, Object& target) {
    const AutopilotHint* hint = nullptr;
    for (AutopilotHint* h : World::get().findComponents<AutopilotHint>())
        if (h->isActiveAndEnabled() && h->targetObject() == &target) {
            hint = h;
            break;
        }
    std::vector<PathPoint> raw;
    raw.push_back({v.object().position(), kNoLimit});
    if (hint)
        for (size_t i = 0; i < hint->waypoints.size(); ++i) {
            const float s = hint->waypoints[i].speed;
            raw.push_back({hint->waypointWorld(i), s > 0.f ? s : kNoLimit, std::max(hint->waypoints[i].radius, 0.f)});
        }
    stopAtTarget_ = goals_ && goals_->stopAt(target);
    raw.push_back({aimPoint(target), stopAtTarget_ ? 0.f : hint && hint->arriveSpeed > 0.f ? hint->arriveSpeed : kNoLimit});
    // Waypoints already behind the vehicle when it takes up the target are history, and one on top
    // of the next gives no direction to drive in.
    const vec3 heading = flatDir(v.object().forward());
    while (raw.size() > 2 && glm::dot(flat(raw[1].pos - raw[0].pos), heading) < 0.f) raw.erase(raw.begin() + 1);
    {
        std::vector<PathPoint> kept{raw.front()};
        for (size_t i = 1; i < raw.size(); ++i) {
            if (flatLength(raw[i].pos - kept.back().pos) < 1.f) {
                if (kept.size() == 1) {
                    if (i + 1 < raw.size()) continue;  // right at the vehicle
                } else {
                    raw[i].speedLimit = std::min(raw[i].speedLimit, kept.back().speedLimit);
                    kept.pop_back();
                }
            }
            kept.push_back(raw[i]);
        }
        raw = std::move(kept);
    }
    const float cruise = hint && hint->cruiseSpeed > 0.f ? hint->cruiseSpeed : tuning.cruiseSpeed;

    // Round every corner with the widest arc that fits in the legs on either side, and cap the
    // speed on the arc by the grip it needs.
    points_.clear();
    points_.push_back({raw.front().pos, kNoLimit, 0.f, cruise});
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        const vec3 a = raw[i - 1].pos, b = raw[i].pos, c = raw[i + 1].pos;
        const float inLen = flatLength(b - a), outLen = flatLength(c - b);
        const float turn = std::fabs(signedAngle(b - a, c - b));
        const float limit = raw[i].speedLimit;
        if (turn < 0.05f || inLen < 0.5f || outLen < 0.5f) {
            points_.push_back({b, limit, 0.f, cruise});
            continue;
        }
        const float half = std::tan(turn * 0.5f);
        const float maxRadius = raw[i].radius > 0.f ? raw[i].radius : tuning.maxFilletRadius;
        const float radius = std::min(maxRadius, 0.45f * std::min(inLen, outLen) / half);
        const float tangent = radius * half;
        const float arcSpeed = std::min({limit, cruise, std::sqrt(tuning.lateralAccel * std::max(radius, 1.f))});
        const vec3 start = b + (a - b) * (tangent / inLen);
        const vec3 end = b + (c - b) * (tangent / outLen);
        const vec3 startDir = flatDir(b - a);
        const float sign = signedAngle(b - a, c - b) > 0.f ? 1.f : -1.f;
        // Centre of the arc: to the right of the incoming leg for a right turn.
        const vec3 right(startDir.z, 0.f, -startDir.x);
        const vec3 centre = flat(start) + right * (sign * radius);
        const int pieces = std::max(2, static_cast<int>(std::ceil(turn / 0.17f)));
        for (int k = 0; k <= pieces; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(pieces);
            const float ang = sign * turn * t;
            const vec3 r = flat(start) - centre;
            const float cs = std::cos(ang), sn = std::sin(ang);
            const vec3 rr(r.x * cs + r.z * sn, 0.f, -r.x * sn + r.z * cs);
            const float y = start.y + (end.y - start.y) * t;
            points_.push_back({vec3(centre.x + rr.x, y, centre.z + rr.z), arcSpeed, 0.f, k < pieces ? arcSpeed : cruise});
        }
    }
    points_.push_back({raw.back().pos, raw.back().speedLimit, 0.f, cruise});
    path_.clear();
    for (const auto& p : points_) path_.push_back(p.pos);
    segment_ = 0;
}

float Autopilot::plannedSpeed(size_t segment, float along) const {
    // The limit of the stretch being driven, and every limit ahead brought back to here at the
    // planned braking rate.
    float v = points_[segment].onward;
    float dist = -along;
    for (size_t i = segment + 1; i < points_.size(); ++i) {
        dist += flatLength(points_[i].pos - points_[i - 1].pos);
        const float lim = std::min(points_[i].speedLimit, points_[i].onward);
        if (std::isfinite(lim)) v = std::min(v, std::sqrt(lim * lim + 2.f * tuning.brakeDecel * std::max(dist, 0.f)));
    }
    return std::isfinite(v) ? v : tuning.cruiseSpeed;
}

void Autopilot::drive() {
    // Set at the start of the frame, right before the physics steps read them: the on-screen
    // wheel writes the steering later in the frame, and this write must be the one they see.
    if (!on_) return;
    if (goals_) goals_->beforeDrive();
    const float dt = Time::delta();
    if (dt <= 0.f) return;  // paused: the pedals stay as they are
    VehicleController* v = playerVehicle();
    if (v != vehicle_.get()) {
        if (VehicleController* was = vehicle_.get()) was->rawInputs = false;
        forget();
        vehicle_ = v;
    }
    if (!v) return;
    // It plans its own steering and braking: the driver's aids would only blunt them.
    v->rawInputs = true;
    drive(*v, inputOf(v), dt);
}

float Autopilot::trafficSpeed(VehicleController& v, const vec3& pos, const vec3& fwd, float dt) {
    // Other moving vehicles: where each will pass closest to this one if both hold their course,
    // and whether that is close enough ahead to stop short of. Kinematic traffic reports no
    // velocity, so it is measured from its moves between frames.
    ++tick_;
    Rigidbody* own = v.rigidbody();
    const vec3 ownVel = own ? flat(own->velocity()) : vec3(0.f);
    float limit = kNoLimit;
    for (Rigidbody* o : otherBodies(own)) {
        if (!o->isActiveAndEnabled() || (!o->isKinematic && o->mass < tuning.trafficMinMass)) continue;
        const vec3 p = o->object().position();
        if (flatLength(p - pos) > tuning.trafficRange) continue;
        const Handle h = handleOf(o);
        const uint64_t key = (static_cast<uint64_t>(h.index) << 32) | h.gen;
        auto it = others_.find(key);
        const bool known = it != others_.end() && it->second.seen + 1 == tick_;
        vec3 vel = o->isKinematic ? (known ? flat(p - it->second.pos) / dt : vec3(0.f)) : flat(o->velocity());
        if (known) vel = (vel + it->second.vel) * 0.5f;
        bool yielding = known && it->second.yielding;
        others_[key] = {p, vel, tick_, false};
        if (!known || flatLength(vel) < 0.5f) continue;  // parked things are the route's business
        const vec3 r = flat(p - pos);
        const vec3 vr = vel - ownVel;
        const float vr2 = glm::dot(vr, vr);
        const float t = vr2 > 1e-4f ? std::clamp(-glm::dot(r, vr) / vr2, 0.f, tuning.trafficHorizon) : 0.f;
        const bool closing = glm::dot(r, vr) < 0.f;
        // Once it has given way, it waits until the other one is past, not just until braking
        // has put the meeting off.
        if (yielding && !closing) yielding = false;
        if (!yielding && flatLength(r + vr * t) > tuning.trafficClearance) continue;
        const float ahead = glm::dot(flat(p + vel * t - pos), fwd);
        if (ahead < 1.f) continue;  // already alongside or behind: braking would not help
        others_[key].yielding = true;
        limit = std::min(limit, std::sqrt(2.f * tuning.brakeDecel * std::max(0.f, ahead - tuning.obstacleGap)));
    }
    if (tick_ % 64 == 0)
        for (auto it = others_.begin(); it != others_.end();)
            it = it->second.seen + 1 < tick_ ? others_.erase(it) : std::next(it);
    return limit;
}

void Autopilot::drive(VehicleController& v, VehicleStandardInput* in, float dt) {
    Object& car = v.object();
    Rigidbody* rb = v.rigidbody();
    const vec3 pos = car.position();
    status_.elapsed += dt;

    // The target went out: a checkpoint consumed, or the route changed.
    if (target_.handle()) {
        Object* t = target_.get();
        if (!t || !t->activeInHierarchy()) {
            if (targetTag_ == "CheckPoint") {
                ++status_.checkpointsPassed;
                Log::line(fmt::format("autopilot: checkpoint {} passed at {:.1f} s", status_.checkpointsPassed,
                                      status_.elapsed));
            }
            target_ = {};
        }
    }
    if (!target_.get()) {
        Object* t = findTarget(pos);
        if (!t) {
            status_.mode = Mode::Idle;
            status_.target.clear();
            send(v, in, 0.f, 0.f);
            return;
        }
        target_ = t;
        targetTag_ = t->tag();
        status_.target = t->path();
        planPath(v, *t);
    }
    if (rb && rb->isKinematic) {
        // Frozen: at the finish, or switched off by the game.
        status_.mode = Mode::Finished;
        return;
    }

    // Upright again after lying on a side for a while.
    if (car.up().y < 0.45f) {
        flippedFor_ += dt;
        if (flippedFor_ > tuning.flippedTime && in) {
            in->ResetCar();
            ++status_.resets;
            flippedFor_ = 0.f;
            Log::line("autopilot: vehicle reset (on its side)");
        }
    } else {
        flippedFor_ = 0.f;
    }

    const float speed = v.speed();
    const vec3 fwd = flatDir(car.forward());

    // Progress along the path: move on past every segment whose end is behind the vehicle.
    while (segment_ + 2 < points_.size()) {
        const vec3 a = points_[segment_].pos, b = points_[segment_ + 1].pos;
        const vec3 seg = flat(b - a);
        const float len2 = glm::dot(seg, seg);
        if (len2 > 1e-6f && glm::dot(flat(pos - a), seg) < len2) break;
        ++segment_;
    }
    const vec3 a = points_[segment_].pos, b = points_[segment_ + 1].pos;
    const float segLen = std::max(flatLength(b - a), 1e-4f);
    const float along = std::clamp(glm::dot(flat(pos - a), flatDir(b - a)), 0.f, segLen);

    // Aim point: this far along the path; past the target, straight on through it.
    const float look = std::clamp(tuning.lookaheadMin + tuning.lookaheadPerSpeed * std::fabs(speed), tuning.lookaheadMin,
                                  tuning.lookaheadMax);
    vec3 aim = a + flatDir(b - a) * along;
    {
        float left = look;
        size_t i = segment_;
        vec3 from = aim;
        while (true) {
            const vec3 to = points_[i + 1].pos;
            const float l = flatLength(to - from);
            if (l >= left) {
                aim = from + flatDir(to - from) * left;
                break;
            }
            left -= l;
            from = to;
            if (i + 2 >= points_.size()) {
                aim = to + flatDir(to - points_[i].pos) * left;
                break;
            }
            ++i;
        }
    }
    const vec3 toAim = flat(aim - pos);
    const float alpha = signedAngle(fwd, toAim);
    const float dist = std::max(flatLength(toAim), 1.f);
    if (wheelbase_ <= 0.f) wheelbase_ = v.wheelbase();
    const float wheelbase = wheelbase_;
    const float wantDeg = std::atan(2.f * wheelbase * std::sin(alpha) / dist) * kDegPerRad;
    const float reach = std::max(v.steerReach(speed), 1.f);
    float steer = std::clamp(wantDeg / reach, -1.f, 1.f);
    if (std::fabs(alpha) > 1.6f) steer = alpha > 0.f ? 1.f : -1.f;  // aim behind: full lock

    // Speed: the plan, then whatever stands in the way.
    float wanted = plannedSpeed(segment_, along);
    if (std::fabs(alpha) > 0.6f) wanted = std::min(wanted, 8.f);  // well off the line: turn in slowly
    bool blocked = false;
    const float yield = trafficSpeed(v, pos, fwd, dt);
    if (yield < wanted) {
        wanted = yield;
        blocked = true;
    }
    status_.targetSpeed = wanted;

    const bool flying = !anyWheelGrounded(v);
    float race;
    if (reverseFor_ > 0.f) {
        status_.mode = Mode::BackingOff;
        reverseFor_ -= dt;
        race = -1.f;
        steer = reverseSteer_;
        if (reverseFor_ <= 0.f) stuckFor_ = 0.f;
    } else {
        status_.mode = Mode::Driving;
        race = std::clamp(tuning.speedGain * (wanted - speed), -tuning.maxBrake, 1.f);
        if (speed < 1.5f && wanted > 1.f) race = std::max(race, 0.4f);
        if (speed < 1.5f && race < 0.f) race = 0.f;  // never slip into reverse by braking
        if (flying) {
            // Nothing to steer or brake against in the air: keep the wheels straight and spinning.
            steer = 0.f;
            race = std::max(lastRace_, 0.f);
        }
        // Stuck against something: back off, turning the other way, then try again.
        const bool pushing = race > 0.2f && !blocked && !flying;
        stuckFor_ = pushing && std::fabs(speed) < tuning.stuckSpeed ? stuckFor_ + dt : std::max(0.f, stuckFor_ - dt);
        if (failedBackOffs_ > 0 && glm::length(pos - backOffFrom_) > 15.f) failedBackOffs_ = 0;
        if (stuckFor_ > tuning.stuckTime) {
            stuckFor_ = 0.f;
            ++status_.backOffs;
            if (failedBackOffs_ == 0) backOffFrom_ = pos;
            if (++failedBackOffs_ > tuning.backOffsBeforeReset && in) {
                failedBackOffs_ = 0;
                in->ResetCar();
                ++status_.resets;
                Log::line("autopilot: vehicle reset (stuck)");
            } else {
                reverseFor_ = tuning.reverseTime;
                reverseSteer_ = steer >= 0.f ? -1.f : 1.f;
                Log::line("autopilot: backing off");
            }
        }
    }
    // Stopping in a bay: the handbrake holds the vehicle once it is there.
    const bool holding = stopAtTarget_ && wanted < 0.5f && flatLength(aimPoint(*target_.get()) - pos) < 4.f;
    if (holding) race = 0.f;
    send(v, in, race, steer, holding ? 1.f : 0.f);
}

}  // namespace kerb
