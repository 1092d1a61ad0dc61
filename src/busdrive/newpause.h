#pragma once
// The simple pause dialog: pause and resume by the time scale, restart and menu loaded at once
// behind a loading image. Neither way out touches the time scale; the next scene sets its own.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class newpause : public Component {
public:
    ObjectRef pausedialoug;
    ObjectRef loadingimg;

    void pausebtn();
    void resumebtn();
    void Restartbtn();
    void menu();

    static void describe(TypeBuilder<newpause>& t);
};

}  // namespace kerb
