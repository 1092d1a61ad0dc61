#pragma once
// Hand-built free-roam scenes for the free-mode tests: objects made in code, scene changes sent
// to a stub scene so a test can see which scene was asked for.
#include <string>

#include "../platform/core/CoreFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Store.h"

namespace kerb::test {

class FreeModeTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        fresh();
    }
    /// A fresh world, scene manager, store and clock for the next case of a table.
    static void fresh() {
        World::get().reset();
        SceneManager::get().reset();
        Log::clear();
        Store::instance().clearMemory();
        AudioListener::setPause(false);
        Time::setTimeScale(1.f);
        const std::string stub = "../career/stub.json";
        SceneManager::get().setCatalogue({{"FreeMode", stub}, {"Game Over", stub}, {"Main Menu", stub}});
    }
    void TearDown() override {
        AudioListener::setPause(false);
        Time::setTimeScale(1.f);
        Store::instance().clearMemory();
        CoreTest::TearDown();
    }
    static Object* make(const std::string& name, Object* parent = nullptr, bool active = true,
                        const std::string& tag = "Untagged") {
        Object* o = world().createObject(name, parent);
        o->setTag(tag);
        o->setActive(active);
        return o;
    }
    /// A prop with a kinematic body and a collider (a trigger when asked).
    static Collider* prop(const std::string& tag, vec3 at = vec3(0.f), bool trigger = false) {
        Object* o = make(tag, nullptr, true, tag);
        o->setPosition(at);
        o->addComponent<Rigidbody>()->isKinematic = true;
        auto* c = o->addComponent<BoxCollider>();
        c->isTrigger = trigger;
        return c;
    }
    static bool kinematic(const Collider* c) { return c->object().getComponent<Rigidbody>()->isKinematic; }
    static std::string scene() { return SceneManager::get().activeScene(); }
};

}  // namespace kerb::test
