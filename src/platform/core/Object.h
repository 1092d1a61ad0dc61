#pragma once
// A named, tagged object in a scene: an active flag, a transform relative to its parent, child
// objects and components. Objects are owned by the World; hold them across frames as ObjectRef.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace kerb {

struct TypeInfo;
struct DeferredContent;
struct DeferredAccess;
template <class T>
T* componentCast(Component* c);

class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    /// Moves on every tag change anywhere: lets finds by tag keep their answer between changes.
    static uint64_t tagVersion() { return tagVersion_; }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    Handle handle() const { return handle_; }
    /// "Parent/Child/Name" from the scene root.
    std::string path() const;

    // Activity.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool markedForDestroy() const { return doomed_; }
    /// Keeps this root object (and its children) alive across scene changes.
    void keepAcrossScenes();
    bool keptAcrossScenes() const { return keep_; }
    /// A deferred scene entry not built yet: its components and children come when it is first
    /// activated, or when buildDeferred() (core/SceneLoader.h) asks for them.
    bool awaitingBuild() const { return deferred_ != nullptr; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    /// Re-parents; with keepWorld the world pose stays where it was.
    void setParent(Object* parent, bool keepWorld = true);
    const std::vector<Object*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    /// Child by index, nullptr when out of range.
    Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    /// Descendant by "A/B/C" path of names (inactive ones included).
    Object* findChild(std::string_view path) const;
    int siblingIndex() const;

    // Transform. Local values are relative to the parent; world values to the scene.
    vec3 localPosition() const { return localPos_; }
    void setLocalPosition(vec3 p) { localPos_ = p; touch(); }
    quat localRotation() const { return localRot_; }
    void setLocalRotation(quat q) { localRot_ = glm::normalize(q); touch(); }
    vec3 localScale() const { return localScale_; }
    void setLocalScale(vec3 s) { localScale_ = s; touch(); }
    /// Local Euler angles in degrees.
    vec3 localEulerAngles() const { return eulerDegFromQuat(localRot_); }
    void setLocalEulerAngles(vec3 deg) { setLocalRotation(quatFromEulerDeg(deg)); }
    /// World position in metres.
    vec3 position() const;
    void setPosition(vec3 worldPos);
    quat rotation() const;
    void setRotation(quat worldRot);
    /// World Euler angles in degrees.
    vec3 eulerAngles() const { return eulerDegFromQuat(rotation()); }
    void setEulerAngles(vec3 deg) { setRotation(quatFromEulerDeg(deg)); }
    /// Product of the scales up the chain (ignores rotation between them).
    vec3 lossyScale() const;
    vec3 forward() const { return rotation() * kForward; }
    vec3 up() const { return rotation() * kUp; }
    vec3 right() const { return rotation() * kRight; }
    /// Turns the object so its forward axis points at `target` (world), with `up` as a hint.
    void lookAt(vec3 target, vec3 up = kUp);
    void translate(vec3 worldDelta) { setPosition(position() + worldDelta); }
    /// Rotates by Euler degrees about the local axes.
    void rotateLocal(vec3 eulerDeg) { setLocalRotation(localRot_ * quatFromEulerDeg(eulerDeg)); }
    mat4 localToWorld() const;
    vec3 transformPoint(vec3 local) const;
    vec3 inverseTransformPoint(vec3 world) const;
    vec3 transformDirection(vec3 localDir) const { return rotation() * localDir; }
    vec3 inverseTransformDirection(vec3 worldDir) const { return glm::inverse(rotation()) * worldDir; }
    /// Changes with every transform change of this object or a parent; lets physics notice
    /// teleports. A move stamps the moved object alone (its children may be many, and most are
    /// never asked); the version is the newest stamp up the chain.
    uint32_t transformVersion() const {
        uint64_t v = transformStamp_;
        for (const Object* p = parent_; p; p = p->parent_) v = std::max(v, p->transformStamp_);
        return static_cast<uint32_t>(v);
    }

    // Components.
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    /// Adds a registered component by type name; nullptr for an unknown name.
    Component* addComponent(std::string_view typeName);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    Component* getComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Calls the method `name` on every component of this object that has one. False if none.
    bool sendMessage(std::string_view name, const Variant& arg = {});

private:
    friend class World;
    Object() = default;
    void touch();
    Component* attach(std::unique_ptr<Component> c, const TypeInfo& type, uint32_t hooks);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string name_;
    std::string tag_ = "Untagged";
    Handle handle_;
    Object* parent_ = nullptr;
    uint64_t transformStamp_ = 0;  // beside parent_: a version read takes both, up the chain
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    vec3 localPos_{0.f};
    quat localRot_{1.f, 0.f, 0.f, 0.f};
    vec3 localScale_{1.f};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inScene_ = false;  // false while a scene load builds it
    bool doomed_ = false;
    bool keep_ = false;
    size_t ownedIndex_ = 0;
    uint32_t orderKey_ = 0;  // place in scene order, kept by the world's type index
    static inline uint64_t tagVersion_ = 0;
    friend struct DeferredAccess;
    std::shared_ptr<DeferredContent> deferred_;  // the entry to build (core/SceneLoader.cpp)
};

}  // namespace kerb

#include "platform/core/TypeRegistry.h"

namespace kerb {

template <class T, class... Args>
T* Object::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c), typeInfoOf<T>(), hookMaskOf<T>());
    return raw;
}

template <class T>
T* Object::getComponent() const {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    for (const auto& c : components_)
        if (T* t = componentCast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    std::vector<T*> out;
    for (const auto& c : components_)
        if (T* t = componentCast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void Object::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
        if (T* t = componentCast<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (Object* ch : children_) {
        ch->collectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Object::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* Object::getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
}

}  // namespace kerb
