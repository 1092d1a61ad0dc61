/*
 * Keeps an object's place in the tree, its transform and its components, and tells the World when
 * activity, order or components change. Position, rotation and scale are stored relative to the
 * parent, and world values are worked out up the parent chain on each call. World setters convert
 * back to local values and then call touch(), whose stamp feeds transformVersion(). Both ways of
 * adding a component end in attach().
 */
#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace kerb {

Object::~Object() = default;

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void Object::setTag(std::string tag) {
    // Setting the same tag again leaves the version alone, so remembered finds by tag stay valid.
    if (tag == tag_) return;
    tag_ = std::move(tag);
    ++tagVersion_;
}

void Object::touch() {
    // One counter serves all objects, so a new stamp exceeds every earlier one. With a child at 5
    // and its parent at 7 the child's version is 7; moving the child stamps it 8, which shows.
    static uint64_t stamps = 0;
    transformStamp_ = ++stamps;
}

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Outside the scene only the flag is recorded.
    if (!inScene_) return;
    const bool want = active && (!parent_ || parent_->activeInHierarchy_);
    World::get().setHierarchyActive(*this, want);
}

void Object::keepAcrossScenes() {
    if (parent_) {
        Log::line("keepAcrossScenes works on root objects only: " + path());
        return;
    }
    keep_ = true;
}

void Object::setParent(Object* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Walking up from the new parent meets this object if the parent is the object itself or one
    // of its descendants.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::line("setParent would make a cycle: " + path());
            return;
        }
    // The world pose is read before parent_ changes, because these getters go through the current
    // parent.
    const vec3 wp = position();
    const quat wr = rotation();
    const vec3 ws = lossyScale();
    auto& w = World::get();
    auto& fromList = parent_ ? parent_->children_ : w.roots_;
    // An object with no parent that is not in the scene is in neither list, so there is nothing to
    // remove.
    if (inScene_ || parent_) fromList.erase(std::remove(fromList.begin(), fromList.end(), this), fromList.end());
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    } else if (inScene_) {
        w.roots_.push_back(this);
    }
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        const vec3 ps = parent ? parent->lossyScale() : vec3(1.f);
        // Divides out the new parent's scale on each axis: world scale 6 under a parent of 2 gives
        // local 3. A zero parent scale cannot be divided out, so that axis takes the world scale
        // as it is.
        localScale_ = vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    // Needed when keepWorld is false too: the local values stay, but the world pose follows the
    // new parent.
    touch();
    if (inScene_) {
        w.sceneOrderChanged(true);
        const bool want = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
        w.setHierarchyActive(*this, want);
    }
}

// Takes one name per pass: "A/B" finds A among the children, then B among A's. The first match not
// marked for destruction wins, a missing name gives nullptr, and an empty path gives this object.
Object* Object::findChild(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (Object* c : cur->children_)
            if (c->name_ == part && !c->doomed_) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : World::get().roots_;
    auto it = std::find(list.begin(), list.end(), this);
    // A parentless object that is not among the World's roots gives -1.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

mat4 Object::localToWorld() const {
    mat4 m = glm::translate(mat4(1.f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(mat4(1.f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

vec3 Object::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void Object::setPosition(vec3 worldPos) {
    localPos_ = parent_ ? parent_->inverseTransformPoint(worldPos) : worldPos;
    touch();
}

quat Object::rotation() const { return parent_ ? parent_->rotation() * localRot_ : localRot_; }

void Object::setRotation(quat worldRot) {
    // Solves parent * local = world for the local rotation; normalising keeps rounding errors from
    // building up.
    localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * worldRot : worldRot);
    touch();
}

vec3 Object::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

vec3 Object::transformPoint(vec3 local) const { return vec3(localToWorld() * vec4(local, 1.f)); }

vec3 Object::inverseTransformPoint(vec3 world) const { return vec3(glm::inverse(localToWorld()) * vec4(world, 1.f)); }

void Object::lookAt(vec3 target, vec3 up) {
    vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // An up vector almost parallel to the direction cannot fix the roll, so another axis replaces
    // it: kForward, or kRight when the direction itself runs mostly along z.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = std::abs(dir.z) < 0.9f ? kForward : kRight;
    // quatLookAtLH maps +Z to the direction, matching the engine's forward axis.
    setRotation(glm::quatLookAtLH(dir, up));
}

Component* Object::addComponent(std::string_view typeName) {
    const TypeInfo* ti = TypeRegistry::instance().find(typeName);
    if (!ti || !ti->create) return nullptr;
    return attach(ti->create(), *ti, ti->hooks);
}

Component* Object::getComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->type_->name == typeName) return c.get();
    return nullptr;
}

bool Object::sendMessage(std::string_view name, const Variant& arg) {
    bool any = false;
    // Handlers may add components; walk by index and re-check the size.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->callMethod(name, arg)) any = true;
    }
    return any;
}

Component* Object::attach(std::unique_ptr<Component> c, const TypeInfo& type, uint32_t hooks) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->type_ = &type;
    raw->hooks_ = hooks;
    // Taken before the push, so the first component gets 0 and the next 1.
    raw->order_ = static_cast<uint32_t>(components_.size());
    components_.push_back(std::move(c));
    // Registered last, once the owner, type, hooks and order are filled in.
    World::get().registerComponent(raw);
    return raw;
}

}  // namespace kerb
