#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/render/GlRenderer.h"

namespace kerb {

RenderSystem& RenderSystem::get() {
    static RenderSystem s;
    return s;
}

void RenderSystem::setStaticBatching(bool on) {
    batching_ = on;
    if (!on) batches_.clear();
}

void RenderSystem::renderNow() {
    if (!renderer_) return;
    // The shadowed square follows the first view: its far corner lies about two of its half
    // sides away, and a tall caster's shadow reaches in from further still.
    const RenderOptions& o = renderer_->options();
    buildDrawList(list_, o.shadows ? 3.5f * std::max(o.shadowRange, 5.f) : 0.f, batching_ ? &batches_ : nullptr);
    renderer_->render(list_, Application::screenWidth(), Application::screenHeight());
}

}  // namespace kerb
