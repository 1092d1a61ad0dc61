#pragma once
// References to objects and components that stay safe across frames: each resolves through a
// generation-checked handle and yields nullptr once its target is destroyed.
#include "platform/core/Handle.h"

namespace kerb {

class Object;
class Component;

Object* objectFromHandle(Handle h);
Component* componentFromHandle(Handle h);
Handle handleOf(const Object* o);
Handle handleOf(const Component* c);

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Object* o) : h_(o ? handleOf(o) : Handle{}) {}  // NOLINT: implicit on purpose
    Object* get() const { return objectFromHandle(h_); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return h_ == o.h_; }
    Handle handle() const { return h_; }

private:
    Handle h_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c) : h_(c ? handleOf(static_cast<const Component*>(c)) : Handle{}) {}  // NOLINT
    T* get() const { return static_cast<T*>(componentFromHandle(h_)); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return h_ == o.h_; }
    Handle handle() const { return h_; }

private:
    Handle h_;
};

}  // namespace kerb
