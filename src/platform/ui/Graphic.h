#pragma once
// The base of drawn UI elements (images, labels): a colour, and whether the element catches
// pointer events. Switch one off with setEnabled(false): it is neither drawn nor hit.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Graphic : public Component {
public:
    vec4 color{1.f};  // RGBA, 0..1
    /// Whether pointer events stop at this element (and go to its handlers and their parents).
    bool raycastTarget = true;

protected:
    template <class T>
    static void describeGraphic(TypeBuilder<T>& t) {
        t.field("color", &T::color).field("raycastTarget", &T::raycastTarget);
    }
};

}  // namespace kerb
