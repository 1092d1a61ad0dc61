// Console commands of the UI and the front ends:
//     click OBJECT              press and release the mouse pointer at the middle of a UI object
//                               and run one frame, so the click goes through the normal event path
//     pointer down|drag|up X Y  raw pointer events at window pixels (origin top-left, as in a
//                               screenshot); they reach the UI in the next frame
//     key NAME down|up          a key by its input name; escape is the back key
//     screenshot FILE           the current frame as a PNG (windowed or offscreen front end)
//     screen-size W H           the screen size in pixels a headless run lays the UI out for
//     expect-banner-clear       no label or control of the scene's canvases lies under the top
//                               banner strip (where a standard banner goes, shown or not)
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/automation/Console.h"
#include "platform/core/Application.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/services/AdOverlay.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace kerb {

namespace {

using Args = std::vector<std::string>;

bool number(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

bool isSelfOrAncestor(const Object* maybeAncestor, const Object* o) {
    for (; o; o = o->parent())
        if (o == maybeAncestor) return true;
    return false;
}

bool click(Console& console, const Args& args, std::string& message) {
    if (args.size() != 1) return message = "usage: click OBJECT", false;
    std::string error;
    Object* obj = Console::findObject(args[0], error);
    if (!obj) return message = error, false;
    Canvas* canvas = ui::rootCanvasOf(*obj);
    if (!canvas || !canvas->isActiveAndEnabled()) return message = obj->path() + " is not on an active canvas", false;
    const UiFrame f = ui::frameOf(*obj);
    if (f.size.x <= 0.f || f.size.y <= 0.f) return message = obj->path() + " has no size on the screen", false;
    const vec2 centre = f.toScreenPoint(f.min + f.size * 0.5f);
    const float w = static_cast<float>(Application::screenWidth()), h = static_cast<float>(Application::screenHeight());
    if (centre.x < 0.f || centre.y < 0.f || centre.x > w || centre.y > h)
        return message = obj->path() + " is off the screen", false;
    const vec2 at = ui::windowFromScreenPoint(centre);
    const Handle target = obj->handle();
    Input::pointerDown(0, at);
    Input::pointerUp(0, at);
    console.frame();
    // Say where the click went when it was not the object asked for (a dialog in front of it).
    const auto& last = UiSystem::get().lastPress();
    Object* still = World::get().objectAt(target);
    Object* clicked = last.clicked.get();
    if (!clicked) {
        Object* pressed = last.pressed.get();
        Object* hit = last.hit.get();
        message = pressed ? "click " + args[0] + ": pressed " + pressed->path() + " but it did not click"
                  : hit   ? "click " + args[0] + " landed on " + hit->path() + ", which takes no clicks"
                          : "click " + args[0] + ": nothing there takes the pointer";
    } else if (still && !isSelfOrAncestor(clicked, still) && !isSelfOrAncestor(still, clicked)) {
        message = "click " + args[0] + " landed on " + clicked->path();
    }
    return true;
}

bool pointer(Console&, const Args& args, std::string& message) {
    float x = 0.f, y = 0.f;
    if (args.size() != 3 || !number(args[1], x) || !number(args[2], y)) return message = "usage: pointer down|drag|up X Y", false;
    const vec2 p(x, y);
    if (args[0] == "down") Input::pointerDown(0, p);
    else if (args[0] == "drag") Input::pointerMove(0, p);
    else if (args[0] == "up") Input::pointerUp(0, p);
    else return message = "usage: pointer down|drag|up X Y", false;
    return true;
}

bool key(Console&, const Args& args, std::string& message) {
    if (args.size() != 2 || args[0].empty() || (args[1] != "down" && args[1] != "up")) return message = "usage: key NAME down|up", false;
    std::string name = args[0];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Input::setKey(name, args[1] == "down");
    return true;
}

bool screenshot(Console& console, const Args& args, std::string& message) {
    if (args.size() != 1 || args[0].empty()) return message = "usage: screenshot FILE", false;
    FrontEnd* fe = console.host().frontEnd;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!fe || !fe->capture(rgba, w, h))
        return message = "screenshot needs the windowed or offscreen front end (this run is " + (fe ? fe->name() : std::string("headless")) +
                         ": start with --offscreen)",
               false;
    const std::filesystem::path file(args[0]);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4)) return message = "cannot write " + args[0], false;
    return true;
}


bool screenSize(Console& console, const Args& args, std::string& message) {
    float w = 0.f, h = 0.f;
    if (args.size() != 2 || !number(args[0], w) || !number(args[1], h) || w < 1.f || h < 1.f || w > 16384.f || h > 16384.f)
        return message = "usage: screen-size W H (pixels, 1 to 16384)", false;
    if (console.host().frontEnd && console.host().frontEnd->name() != "headless")
        return message = "screen-size is for headless runs: the window decides its own size", false;
    Application::setScreenSize(static_cast<int>(w), static_cast<int>(h));
    return true;
}

// What a player reads or presses: a label with text, a button, a pedal.
bool isContent(const Object& o) {
    for (const auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* t = dynamic_cast<const Text*>(c.get()); t && !t->text.empty() && t->color.a > 0.f) return true;
        if (dynamic_cast<const Selectable*>(c.get()) || dynamic_cast<const EventTrigger*>(c.get())) return true;
    }
    return false;
}

bool bannerClear(Console&, const Args& args, std::string& message) {
    if (!args.empty()) return message = "usage: expect-banner-clear", false;
    const auto [bmin, bmax] = AdOverlay::bannerScreenRect(BannerPosition::Top, BannerSize::Standard);
    const Object* overlay = AdOverlay::get().root();
    std::vector<std::string> under;
    World::get().forEachObject([&](Object& o) {
        if (!o.activeInHierarchy() || !o.getComponent<RectTransform>() || !isContent(o)) return;
        if (overlay && isSelfOrAncestor(overlay, &o)) return;
        Canvas* canvas = ui::rootCanvasOf(o);
        if (!canvas || !canvas->isActiveAndEnabled()) return;
        const UiFrame f = ui::frameOf(o);
        if (f.size.x <= 0.f || f.size.y <= 0.f) return;
        vec2 lo(1e30f), hi(-1e30f);
        for (vec2 corner : {f.min, f.min + vec2(f.size.x, 0.f), f.min + vec2(0.f, f.size.y), f.min + f.size}) {
            const vec2 p = f.toScreenPoint(corner);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Overlapping by more than a pixel either way.
        if (std::min(hi.x, bmax.x) - std::max(lo.x, bmin.x) > 1.f && std::min(hi.y, bmax.y) - std::max(lo.y, bmin.y) > 1.f)
            under.push_back(o.path());
    });
    if (under.empty()) return true;
    message = "under the banner strip at " + std::to_string(Application::screenWidth()) + "x" + std::to_string(Application::screenHeight()) + ":";
    for (size_t i = 0; i < under.size() && i < 6; ++i) message += " " + under[i];
    if (under.size() > 6) message += " and " + std::to_string(under.size() - 6) + " more";
    return false;
}

}  // namespace

void registerUiCommands(CommandTable& commands) {
    commands.add("screen-size", screenSize);
    commands.add("expect-banner-clear", bannerClear);
    commands.add("click", click);
    commands.add("pointer", pointer);
    commands.add("key", key);
    commands.add("screenshot", screenshot);
}

}  // namespace kerb
