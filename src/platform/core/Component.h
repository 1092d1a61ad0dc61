#pragma once
// The base of every behaviour attached to an object. The engine calls the hooks at fixed moments
// of a frame (see World::frame for the order); a component only joins the per-frame and per-step
// lists for the hooks its class overrides.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"
#include "platform/core/Variant.h"

namespace kerb {

class Object;
class Collider;
struct Collision;
struct TypeInfo;
template <class T>
class TypeBuilder;
template <class T>
const TypeInfo& typeInfoOf();
template <class T>
constexpr uint32_t hookMaskOf();

namespace hook {
enum : uint32_t {
    Create = 1u << 0,
    Enable = 1u << 1,
    Disable = 1u << 2,
    Begin = 1u << 3,
    Frame = 1u << 4,
    LateFrame = 1u << 5,
    PhysicsStep = 1u << 6,
    ZoneEnter = 1u << 7,
    ZoneExit = 1u << 8,
    Contact = 1u << 9,
    ContactStay = 1u << 10,
    Destroy = 1u << 11,
};
}

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Hooks. Public so that the engine can tell, at compile time, which ones a class overrides.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onBegin() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onZoneEnter(Collider& other) {}
    virtual void onZoneExit(Collider& other) {}
    virtual void onContact(const Collision& collision) {}
    virtual void onContactStay(const Collision& collision) {}
    virtual void onDestroy() {}

    Object& object() const { return *object_; }
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;
    Handle handle() const { return handle_; }

    /// Whether the component itself is switched on (its object may still be inactive).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled, on an object active in the hierarchy, and not marked for destruction.
    bool isActiveAndEnabled() const { return live_; }

    // Routines: run now until their first wait; stopped when the object goes inactive or dies.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Scheduled calls of a registered method by name, in scaled time. They survive the object's
    // deactivation and are dropped when the component is destroyed.
    void invoke(std::string_view method, double delaySeconds);
    void invokeRepeating(std::string_view method, double delaySeconds, double periodSeconds);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;

    /// Calls a registered method of this component by name; false when it has none.
    bool callMethod(std::string_view method, const Variant& arg = {});

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    Handle handle_;
    uint32_t hooks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool begun_ = false;
    bool live_ = false;       // cached isActiveAndEnabled, read on every hook call
    bool inBeginQueue_ = false;
    int frameSlot_ = -1, lateSlot_ = -1, stepSlot_ = -1;
    int indexSlot_ = -1;      // place in the world's list of its type; -1 when not listed
    uint32_t order_ = 0;      // place among its object's components
};

}  // namespace kerb
