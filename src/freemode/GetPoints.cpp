/*
 * Turns contacts and zone entries into points. Both paths recognise a prop by its tag, show a
 * popup, replace the tag with "Untagged", add to the score and start off() to hide the popups
 * again. The tag is what keeps a prop from scoring twice, so whatever reads it, such as the
 * popup's words, has to run before the untagging. Points cross a scene change in the static
 * carried_, set by carryOver before the load and taken in onBegin.
 */
#include "freemode/GetPoints.h"

#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"

namespace kerb {


void GetPoints::describe(TypeBuilder<GetPoints>& t) {
    t.field("score", &GetPoints::score)
        .field("foot", &GetPoints::foot)
        .field("tri", &GetPoints::tri)
        .field("vlc", &GetPoints::vlc)
        .field("targetEffect", &GetPoints::targetEffect)
        .field("targetEffectPrefab", &GetPoints::targetEffectPrefab)
        .field("footballs", &GetPoints::footballs)
        .field("carriedIn", &GetPoints::carriedIn);
}

namespace {
void loosen(Object& prop) {
    if (Rigidbody* rb = prop.getComponent<Rigidbody>()) rb->setKinematic(false);
}
}  // namespace

void GetPoints::onCreate() { instance = this; }

void GetPoints::onDestroy() {
    // A newer component may already have taken over instance, so only the current holder clears
    // it.
    if (instance.get() == this) instance = nullptr;
}

void GetPoints::onBegin() {
    carriedIn = carried_;
    // Zeroed once taken: after carryOver(30) the first onBegin adds 30, and the next adds 0 unless
    // carryOver is called again.
    carried_ = 0;
    score += carriedIn;
    footballs.clear();
    for (Object* o : world().findAllWithTag("cards")) footballs.push_back(o);
}

const char* GetPoints::hitName(std::string_view tag) {
    struct Name {
        std::string_view tag;
        const char* words;
    };
    static constexpr Name kNames[] = {{"football", "FOOTBALL!"}, {"card", "CARDS DOWN!"}, {"cards", "CARD!"},
                                      {"bottle", "BOTTLE!"},     {"box", "CRATE!"},       {"target", "TARGET HIT!"},
                                      {"pipe", "PIPE!"},         {"vlc", "CONE DOWN!"}};
    for (const Name& n : kNames)
        if (n.tag == tag) return n.words;
    return "";
}

void GetPoints::showPopup(const ObjectRef& popup, const Object& prop) {
    Object* p = popup.get();
    if (!p) return;
    p->setActive(true);
    const char* words = hitName(prop.tag());
    // An unknown tag gives empty words, and the label then keeps the text it had.
    if (Object* what = p->findChild("What"); what && *words)
        if (Text* label = what->getComponent<Text>()) label->text = words;
}

void GetPoints::scoreProp(Object& prop, const ObjectRef& popup, int points) {
    showPopup(popup, prop);
    prop.setTag("Untagged");
    score += points;
    startRoutine(off());
}

Routine GetPoints::off() {
    co_await wait(kPopupSeconds);
    // Hides all three popups, so the routine need not be told which one was shown.
    for (const ObjectRef* p : {&foot, &tri, &vlc})
        if (Object* o = p->get()) o->setActive(false);
}

void GetPoints::onZoneEnter(Collider& other) {
    Object& prop = other.object();
    if (prop.compareTag("football")) {
        loosen(prop);
        scoreProp(prop, foot, kFootballPoints);
    } else if (prop.compareTag("card")) {
        // One card brings the whole stack down.
        for (const ObjectRef& c : footballs)
            if (Object* o = c.get()) loosen(*o);
        // Only the "card" prop is untagged here. The loosened "cards" objects keep their tag, so
        // each can still score its own 10 points on entering the zone.
        scoreProp(prop, foot, kFootballPoints);
    } else if (prop.compareTag("cards")) {
        scoreProp(prop, foot, kFootballPoints);
    }
}

void GetPoints::hitTarget(Object& prop) {
    prop.setActive(false);
    if (Object* fx = targetEffect.get()) {
        fx->setPosition(prop.position());
        // With no prefab named, the shared effect is still moved to the target but no copy is left
        // behind.
        if (!targetEffectPrefab.empty())
            if (Object* copy = instantiatePrefab(targetEffectPrefab)) {
                copy->setPosition(prop.position());
                copy->setActive(true);
            }
    }
    showPopup(tri, prop);
    prop.setTag("Untagged");
    score += kPropPoints;
    startRoutine(off());
}

void GetPoints::onContact(const Collision& collision) {
    Object* prop = collision.object();
    if (!prop) return;
    struct Rule {
        const char* tag;
        const ObjectRef* popup;
        int points;
    };
    const Rule rules[] = {{"football", &foot, kFootballPoints}, {"bottle", &tri, kPropPoints},
                          {"vlc", &vlc, kPropPoints},           {"box", &tri, kPropPoints},
                          {"target", &tri, kPropPoints},        {"pipe", &tri, kPropPoints}};
    for (const Rule& r : rules) {
        if (!prop->compareTag(r.tag)) continue;
        // hitTarget uses tri and kPropPoints itself, so the popup and points in the "target" row
        // are not read.
        if (std::string_view(r.tag) == "target") hitTarget(*prop);
        else scoreProp(*prop, *r.popup, r.points);
        return;  // scoring untags the prop: one rule at most
    }
}

}  // namespace kerb
