#include "platform/render/RenderSystem.h"

#include "platform/core/Application.h"
#include "platform/render/GlRenderer.h"

namespace kerb {

RenderSystem& RenderSystem::get() {
    static RenderSystem s;
    return s;
}

void RenderSystem::renderNow() {
    if (!renderer_) return;
    buildDrawList(list_);
    renderer_->render(list_, Application::screenWidth(), Application::screenHeight());
}

}  // namespace kerb
