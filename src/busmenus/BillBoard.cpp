/*
 * Copies the main camera's rotation onto its object each frame.
 */
#include "busmenus/BillBoard.h"

#include "platform/render/Camera.h"

namespace kerb {

void BillBoard::onFrame() {
    if (Camera* cam = Camera::main()) object().setRotation(cam->object().rotation());
}

}  // namespace kerb
