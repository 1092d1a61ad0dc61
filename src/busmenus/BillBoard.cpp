#include "busmenus/BillBoard.h"

#include "platform/render/Camera.h"

namespace kerb {

KERB_COMPONENT(BillBoard);

void BillBoard::onFrame() {
    if (Camera* cam = Camera::main()) object().setRotation(cam->object().rotation());
}

}  // namespace kerb
