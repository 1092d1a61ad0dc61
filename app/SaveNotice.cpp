/*
 * Builds a canvas that survives scene changes and puts one line of text along its bottom edge. No
 * handle is returned, so the caller cannot take it down.
 */
#include "SaveNotice.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace kerb {

void showSaveNotice(const std::string& reason) {
    World& w = World::get();
    Object& root = *w.createObject("SaveNotice");
    root.keepAcrossScenes();
    root.addComponent<Canvas>()->sortingOrder = 1001;  // above the ad overlay
    Object& line = *w.createObject("Label", &root);
    auto* r = line.addComponent<RectTransform>();
    r->anchorMin = vec2(0.f, 0.f);
    r->anchorMax = vec2(1.f, 0.f);
    r->pivot = vec2(0.5f, 0.f);
    r->anchoredPosition = vec2(0.f, 4.f);
    // The anchors span the parent's width, so -16 is an inset: a 1280-wide parent gives a
    // 1264-wide line.
    r->sizeDelta = vec2(-16.f, 22.f);
    auto* t = line.addComponent<Text>();
    t->text = "Progress is not being saved: " + reason;
    t->fontSize = 14;
    t->color = vec4(1.f, 0.85f, 0.3f, 1.f);
    t->alignment = TextAnchor::LowerCenter;
}

}  // namespace kerb
