/*
 * Runs the UI for a frame: canvases are flattened into a list of nodes with frames, parents before
 * children, and that list serves both picking and drawing. Drawing walks it forwards and picking
 * walks it backwards, so the element painted last is hit first. Pointer changes go through a state
 * kept per pointer id, which remembers the press, drag and hover objects between events. Handlers
 * can change the scene at any moment, so the layout is rebuilt for each pick and each draw, and
 * objects are remembered through references that can turn up empty.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace kerb {

namespace {

constexpr float kPi = 3.14159265358979f;

bool live(const Component* c) { return c && c->isActiveAndEnabled(); }

// Any graphic on the object, even a disabled one, switches off the fallback at the end. A button
// whose only image has raycastTarget off is therefore not hit over its own rectangle, while a
// button with no graphic at all is.
bool isTarget(const Object& o) {
    bool hasGraphic = false, interactive = false;
    for (const auto& c : o.components()) {
        if (auto* g = componentCast<Graphic>(c.get())) {
            hasGraphic = true;
            if (live(g) && g->raycastTarget) return true;
        } else if (componentCast<Selectable>(c.get()) || componentCast<EventTrigger>(c.get()) ||
                   componentCast<ScrollRect>(c.get())) {
            interactive = interactive || live(c.get());
        }
    }
    // A widget with nothing drawn still catches the pointer over its own rectangle.
    return interactive && !hasGraphic;
}

enum class Want { Down, Click, Drag, Drop, Hover };

// An event trigger accepts every kind of event, and Hover and Drop are accepted by nothing else.
// Enter, exit and drop events therefore go only to objects with a live trigger.
bool handles(const Object& o, Want w) {
    for (const auto& c : o.components()) {
        if (!live(c.get())) continue;
        if (componentCast<EventTrigger>(c.get())) return true;
        if (w == Want::Drag && componentCast<ScrollRect>(c.get())) return true;
        if (auto* s = componentCast<Selectable>(c.get())) {
            if (w == Want::Down) return true;
            if (w == Want::Click && (componentCast<Button>(s) || componentCast<Toggle>(s))) return true;
            if (w == Want::Drag && s->handlesDrag()) return true;
        }
    }
    return false;
}

// The element hit is often a child, such as a picture inside a button, so the search climbs until
// an ancestor accepts the event.
Object* handlerFor(Object* hit, Want w) {
    for (Object* o = hit; o; o = o->parent())
        if (handles(*o, w)) return o;
    return nullptr;
}

void send(Object* o, EventTriggerType type, const PointerEventData& data) {
    if (!o || !o->activeInHierarchy() || o->markedForDestroy()) return;
    // A handler may add or remove components, which would upset a loop over the object's own list,
    // so the loop uses a copy. The handle is looked up before each component because a handler may
    // also destroy the object.
    std::vector<Component*> comps;
    for (const auto& c : o->components()) comps.push_back(c.get());
    const Handle h = o->handle();
    for (Component* c : comps) {
        if (!World::get().objectAt(h)) return;  // gone meanwhile
        if (!live(c)) continue;
        if (auto* s = componentCast<Selectable>(c)) {
            switch (type) {
                case EventTriggerType::PointerDown: s->pointerDown(data); break;
                case EventTriggerType::PointerUp: s->pointerUp(data); break;
                case EventTriggerType::PointerClick: s->pointerClick(data); break;
                case EventTriggerType::BeginDrag:
                case EventTriggerType::Drag:
                    // Selectables have no separate begin step: BeginDrag and Drag both call
                    // drag(), so the move that starts a drag can reach it twice with the same
                    // position.
                    if (s->handlesDrag()) s->drag(data);
                    break;
                default: break;
            }
        } else if (auto* t = componentCast<EventTrigger>(c)) {
            t->dispatch(type, data);
        } else if (auto* sr = componentCast<ScrollRect>(c)) {
            if (type == EventTriggerType::BeginDrag) sr->beginDrag(data);
            else if (type == EventTriggerType::Drag) sr->drag(data);
            else if (type == EventTriggerType::EndDrag) sr->endDrag(data);
        }
    }
}

UiVertex vtx(const UiFrame& f, vec2 local, vec2 uv, vec4 color) { return {f.toScreenPoint(local), uv, color}; }

// Image quads. UVs have v = 0 at the top of the picture (rows as stored).
void drawImage(const Image& img, const UiFrame& f, vec4 color, UiDrawList& out) {
    if (f.size.x <= 0.f || f.size.y <= 0.f) return;
    out.use(img.sprite);
    const float fill = img.fillAmount();
    // Maps 0..1 across the rectangle, y upwards, to a vertex. Position and UV come from the same
    // point, so a partial fill crops the picture instead of squeezing it.
    auto at = [&](vec2 t) { return vtx(f, f.min + t * f.size, {t.x, 1.f - t.y}, color); };
    vec2 lo(0.f), hi(1.f);
    switch (img.fillMethod) {
        case FillMethod::None: break;
        case FillMethod::Horizontal:
            // Origin 1 fills from the far side: with fill 0.25 the strip runs from 0.75 to 1,
            // otherwise from 0 to 0.25.
            if (img.fillOrigin == 1) lo.x = 1.f - fill;
            else hi.x = fill;
            break;
        case FillMethod::Vertical:
            if (img.fillOrigin == 1) lo.y = 1.f - fill;
            else hi.y = fill;
            break;
        case FillMethod::Radial360: {
            if (fill <= 0.f) return;
            // Angles run counter-clockwise from the right, so origins 0 to 3 start at the bottom,
            // right, top and left. Other values are clamped to stay inside the array.
            const float start = std::array<float, 4>{-90.f, 0.f, 90.f, 180.f}[std::clamp(img.fillOrigin, 0, 3)];
            const float dir = img.fillClockwise ? -1.f : 1.f;
            const float sweep = 360.f * fill;
            std::vector<float> angles;
            // The slice count grows with the fill: 0.25 gives 16 slices over 90 degrees, a full
            // circle 64.
            const int steps = std::max(1, static_cast<int>(std::ceil(fill * 64.f)));
            for (int i = 0; i <= steps; ++i) angles.push_back(sweep * float(i) / float(steps));
            // Exact corners, so a full circle fills the whole rectangle.
            for (float corner : {45.f, 135.f, 225.f, 315.f}) {
                // Turns a corner's angle into the distance swept from the start. The 720 keeps
                // fmod's input positive: origin 0, clockwise, corner 315 gives -405, which adding
                // 360 would leave negative; here it becomes 315.
                float rel = std::fmod((corner - start) * dir + 720.f, 360.f);
                if (rel > 0.f && rel < sweep) angles.push_back(rel);
            }
            // The corners were added after the even steps, and the triangles below join
            // neighbouring angles, so the order must be restored.
            std::sort(angles.begin(), angles.end());
            auto edge = [&](float rel) {
                const float a = (start + dir * rel) * kPi / 180.f;
                const vec2 d(std::cos(a), std::sin(a));
                // Stretches the direction until its larger component reaches 0.5, which puts the
                // point on the border of the unit square: 45 degrees lands on (1, 1), not on a
                // circle.
                return vec2(0.5f) + d * (0.5f / std::max(std::abs(d.x), std::abs(d.y)));
            };
            const UiVertex c = at(vec2(0.5f));
            for (size_t i = 0; i + 1 < angles.size(); ++i) out.tri(c, at(edge(angles[i])), at(edge(angles[i + 1])));
            return;
        }
    }
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    out.quad(at(lo), at({lo.x, hi.y}), at(hi), at({hi.x, lo.y}));
}

void drawText(const Text& t, const UiFrame& f, UiDrawList& out) {
    if (t.text.empty() || f.size.x <= 0.f || f.size.y <= 0.f || f.scale <= 0.f) return;
    // Glyphs are laid out in real pixels: size 14 at scale 1.5 asks for 21. The quads are divided
    // by the scale again below because toScreenPoint expects canvas units.
    const int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * f.scale));
    if (px < 1) return;
    const std::vector<GlyphQuad>* quads = nullptr;
    const std::string& key = t.glyphs(px, f.size * f.scale, quads);
    if (key.empty() || quads->empty()) return;
    out.use(key);
    const float inv = 1.f / f.scale;
    for (const GlyphQuad& q : *quads) {
        const vec2 a = f.min + q.p0 * inv, b = f.min + q.p1 * inv;
        out.quad(vtx(f, a, q.uv0, t.color), vtx(f, {a.x, b.y}, {q.uv0.x, q.uv1.y}, t.color), vtx(f, b, q.uv1, t.color),
                 vtx(f, {b.x, a.y}, {q.uv1.x, q.uv0.y}, t.color));
    }
}

}  // namespace

UiSystem& UiSystem::get() {
    static UiSystem s;
    return s;
}

void UiSystem::collect(Object& o, const UiFrame& parent) {
    if (!o.activeInHierarchy() || o.markedForDestroy()) return;
    const UiFrame f = ui::childFrame(o, parent);
    nodes_.push_back({&o, f});
    // Widgets place their parts before the parts are laid out.
    for (const auto& c : o.components()) {
        // Sliders move their fill and handle here, before the children's frames are computed
        // below, so the parts appear at the new value in the same pass.
        if (auto* s = componentCast<Slider>(c.get())) s->syncVisuals();
        else if (auto* t = componentCast<Toggle>(c.get())) t->syncGraphic();
    }
    for (Object* ch : o.children()) collect(*ch, f);
}

const std::vector<UiSystem::Node>& UiSystem::layout() {
    nodes_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : World::get().findComponents<Canvas>()) {
        if (!c->isActiveAndEnabled()) continue;
        bool nested = false;
        // A canvas below another canvas is no root: collect reaches it as an ordinary child, and
        // treating it as a root too would list its elements twice.
        for (Object* p = c->object().parent(); p && !nested; p = p->parent()) nested = p->getComponent<Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    // The sort is stable, so canvases with equal sortingOrder keep the order in which they were
    // found.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : roots) {
        const UiFrame root = c->rootFrame();
        Object& o = c->object();
        nodes_.push_back({&o, root});
        for (Object* ch : o.children()) collect(*ch, root);
    }
    return nodes_;
}

Object* UiSystem::raycast(vec2 p) {
    // Laid out afresh because an earlier event in the same frame may have moved, hidden or
    // destroyed elements. This also replaces the contents of the list that layout() returned
    // before.
    layout();
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if (isTarget(*it->object) && it->frame.contains(p)) return it->object;
    return nullptr;
}

void UiSystem::hover(PointerState& st, Object* hit, const PointerEventData& data) {
    Object* now = handlerFor(hit, Want::Hover);
    Object* before = st.hover.get();
    if (now == before) return;
    // Stored before the events go out, so the state is already current if a handler causes another
    // pointer event. An old object that has since been destroyed reads as null and gets no exit
    // event.
    st.hover = ObjectRef(now);
    if (before) send(before, EventTriggerType::PointerExit, data);
    if (now) send(now, EventTriggerType::PointerEnter, data);
}

void UiSystem::handle(const PointerEvent& e) {
    const vec2 p = ui::screenPointFromWindow(e.position);
    PointerState& st = pointers_[e.id];
    PointerEventData data;
    data.pointerId = e.id;
    data.position = p;
    // Must be taken before the cases below overwrite st.last, or the movement would be zero.
    data.delta = p - st.last;
    data.pressPosition = st.pressPos;
    data.pointerPress = st.press;
    data.dragging = st.dragging;

    switch (e.kind) {
        case PointerEvent::Kind::Down: {
            Object* hit = raycast(p);
            const ObjectRef hovered = st.hover;
            // A press starts from a clean state, but the hovered object is carried over so that
            // hover() can still send its exit event.
            st = PointerState{};
            st.hover = hovered;
            st.down = true;
            st.pressPos = st.last = p;
            st.eligibleForClick = true;
            // A new touch has no earlier position, so the difference computed above would be its
            // distance from the origin.
            data.delta = vec2(0.f);
            data.pressPosition = p;
            data.pointerCurrent = ObjectRef(hit);
            hover(st, hit, data);
            Object* press = handlerFor(hit, Want::Down);
            if (!press) press = handlerFor(hit, Want::Click);
            st.press = ObjectRef(press);
            st.drag = ObjectRef(handlerFor(hit, Want::Drag));
            data.pointerPress = st.press;
            if (press) send(press, EventTriggerType::PointerDown, data);
            break;
        }
        case PointerEvent::Kind::Move: {
            if (!st.down) {
                // Only pointer 0, the mouse, can hover without being pressed.
                if (e.id == 0) {
                    Object* hit = raycast(p);
                    data.pointerCurrent = ObjectRef(hit);
                    hover(st, hit, data);
                }
                st.last = p;
                break;
            }
            st.last = p;
            Object* hit = raycast(p);
            data.pointerCurrent = ObjectRef(hit);
            hover(st, hit, data);
            Object* drag = st.drag.get();
            // Measured from the press point, not from the last move: with a threshold of 3, an
            // offset of (2, 2) is about 2.83 and does not start a drag, while (3, 0) does. Once
            // started, the drag goes on even if the pointer returns.
            if (drag && !st.dragging && glm::length(p - st.pressPos) >= dragThreshold) {
                st.dragging = data.dragging = true;
                send(drag, EventTriggerType::BeginDrag, data);
                // A button pressed inside a scroll area gets its PointerUp now and loses the
                // click. A slider is both press and drag object, so it keeps the press until the
                // release.
                if (st.press.get() != drag) {
                    // The press became a drag of something else: it will not click.
                    if (Object* press = st.press.get()) send(press, EventTriggerType::PointerUp, data);
                    st.press = ObjectRef();
                    st.eligibleForClick = false;
                }
            }
            // Read again because the BeginDrag handler may have destroyed the object.
            if (st.dragging && (drag = st.drag.get())) send(drag, EventTriggerType::Drag, data);
            break;
        }
        case PointerEvent::Kind::Up: {
            // A release without a known press, for instance after reset(), is ignored.
            if (!st.down) break;
            st.last = p;
            Object* hit = raycast(p);
            data.pointerCurrent = ObjectRef(hit);
            Object* press = st.press.get();
            last_ = LastPress{st.press, ObjectRef(), ObjectRef(hit)};
            if (press) {
                send(press, EventTriggerType::PointerUp, data);
                Object* releasedOn = handlerFor(hit, Want::Click);
                // Both ends are compared as handlers, so pressing one child of a button and
                // releasing over another still clicks. The active check comes after PointerUp
                // because that handler may have hidden the widget.
                if (st.eligibleForClick && releasedOn == press && press->activeInHierarchy()) {
                    last_.clicked = ObjectRef(press);
                    send(press, EventTriggerType::PointerClick, data);
                }
            }
            if (st.dragging) {
                if (Object* drag = st.drag.get()) send(drag, EventTriggerType::EndDrag, data);
                if (Object* drop = handlerFor(hit, Want::Drop)) send(drop, EventTriggerType::Drop, data);
            }
            const ObjectRef keepHover = st.hover;
            // The mouse still rests somewhere after its release and keeps its hover. A lifted
            // touch is gone, so it sends the exit event and its state is erased; st must not be
            // used after that.
            st = PointerState{};
            st.last = p;
            if (e.id == 0) {
                st.hover = keepHover;
            } else {
                if (Object* h = keepHover.get()) send(h, EventTriggerType::PointerExit, data);
                pointers_.erase(e.id);
            }
            break;
        }
    }
}

void UiSystem::dispatchEvents() {
    const auto& events = Input::pointerEvents();
    if (events.empty()) return;
    // A handler may feed more input while it runs; those wait for the next frame.
    const std::vector<PointerEvent> copy = events;
    for (const PointerEvent& e : copy) handle(e);
}

void UiSystem::reset() {
    // Dropping the whole map also forgets hovers, without sending exit events. The drag threshold
    // is a setting and stays as it is.
    pointers_.clear();
    nodes_.clear();
    last_ = LastPress{};
}

void UiSystem::buildDrawList(UiDrawList& out) {
    out.clear();
    layout();
    for (const Node& n : nodes_) {
        const Selectable* sel = nullptr;
        const EventTrigger* trigger = nullptr;
        // A first pass finds the widget, since it may come after the image in the component list.
        // If several are live, the last one counts.
        for (const auto& c : n.object->components()) {
            if (auto* s = componentCast<Selectable>(c.get()); s && live(s)) sel = s;
            if (auto* t = componentCast<EventTrigger>(c.get()); t && live(t)) trigger = t;
        }
        for (const auto& c : n.object->components()) {
            if (!live(c.get())) continue;
            if (auto* img = componentCast<Image>(c.get())) {
                // A live selectable tints the images on its own object, and a pressed trigger does
                // so only where there is no selectable. Text keeps its own colour.
                vec4 color = sel ? img->color * sel->tint() : img->color;
                if (!sel && trigger && trigger->isPressed()) color *= trigger->pressedColor;
                if (color.a > 0.f) drawImage(*img, n.frame, color, out);
            } else if (auto* txt = componentCast<Text>(c.get())) {
                if (txt->color.a > 0.f) drawText(*txt, n.frame, out);
            }
        }
    }
}

}  // namespace kerb
