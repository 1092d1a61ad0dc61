/*
 * Creates objects in the shared world and advances the engine, so that a test can build a scene,
 * step it and then look at the result. A HookLog added to an object counts and lists the hooks
 * that reach it while frames run, so it has to be in place before the steps a test wants to
 * observe.
 */
#pragma once
// Shared set-up for physics tests: a clean world stepped at the fixed step, builders for common
// bodies, and a listener that counts zone and contact hooks.
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "../core/CoreFixture.h"
#include "TestEngine.h"

namespace kerb::test {

class HookLog : public Component {
public:
    int enters = 0, exits = 0, contacts = 0, stays = 0;
    std::vector<std::string> events;  // "enter:Other", "exit:Other", "contact:Other"
    Collision lastContact;
    void onZoneEnter(Collider& c) override {
        ++enters;
        events.push_back("enter:" + c.object().name());
    }
    void onZoneExit(Collider& c) override {
        ++exits;
        events.push_back("exit:" + c.object().name());
    }
    void onContact(const Collision& c) override {
        ++contacts;
        // Kept as a member so tests can read the last contact after the hook has returned.
        lastContact = c;
        // The contact's object can be null, and then "?" takes the place of its name.
        events.push_back("contact:" + (c.object() ? c.object()->name() : std::string("?")));
    }
    void onContactStay(const Collision&) override { ++stays; }
};

class PhysicsTest : public CoreTest {
public:
    static constexpr float kStep = 0.02f;
    // Exactly n fixed steps (one per frame).
    static void steps(int n) {
        for (int i = 0; i < n; ++i) test::engine().frame(kStep);
    }
    // Adds no Rigidbody, which makes it static; a test may add one afterwards to get a kinematic
    // or dynamic box.
    static Object* staticBox(const std::string& name, vec3 pos, vec3 size, bool trigger = false) {
        Object* o = world().createObject(name);
        o->setPosition(pos);
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return o;
    }
    static Object* ball(const std::string& name, vec3 pos, float radius = 0.25f, float mass = 1.f) {
        Object* o = world().createObject(name);
        o->setPosition(pos);
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = mass;
        o->addComponent<SphereCollider>()->radius = radius;
        return o;
    }
    static Rigidbody* rbOf(Object* o) { return o->getComponent<Rigidbody>(); }
};

}  // namespace kerb::test
