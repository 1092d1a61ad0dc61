/*
 * Connects the keyboard and two HUD labels to the running free-roam objects. FreeModeKeys polls
 * key edges and calls the same manager methods that are registered for the buttons, so both routes
 * share one pause flag and one view counter. The labels poll too, but cache what they last showed
 * and touch their text only when it changes. Each looks up its source through a static instance
 * every frame and copes with none being there.
 */
#include "freemode/FreeModeKeys.h"

#include <cmath>

#include "freemode/FollowTarget.h"
#include "freemode/FreeModeGameManager.h"
#include "freemode/GetPoints.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"

namespace kerb {


void FreeModeKeys::describe(TypeBuilder<FreeModeKeys>& t) { t.field("skipDialog", &FreeModeKeys::skipDialog); }

void FreeModeKeys::onFrame() {
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    if (!m) return;
    if (const Object* d = skipDialog.get(); d && d->activeInHierarchy()) return;
    if (Input::keyDown("escape") || Input::keyDown("p")) {
        if (m->isPause) m->resumeFunction();
        else m->PauseButton();
    }
    // Tested after the toggle above, so the press that pauses also blocks the other keys in that
    // same frame.
    if (m->isPause) return;
    if (Input::keyDown("c")) m->switchCameraFunction();
    if (Input::keyDown("r")) m->ResetCar1();
    // The nitro add-on is optional: reached by name so the keys work without it.
    if (Input::keyDown("n"))
        if (Component* nitro = world().findComponentByType("VehicleNitro")) nitro->callMethod("NitroButtonClickedDown1");
    if (Input::keyUp("n"))
        if (Component* nitro = world().findComponentByType("VehicleNitro")) nitro->callMethod("NitroButtonClickedUp1");
}

void PointsLabel::describe(TypeBuilder<PointsLabel>& t) { t.field("carriedNote", &PointsLabel::carriedNote); }

void PointsLabel::onFrame() {
    const GetPoints* points = GetPoints::instance.get();
    if (Object* note = carriedNote.get()) {
        // noted_ limits the note to one showing per label, even though carriedIn stays above zero
        // on later frames.
        if (!noted_ && points && points->carriedIn > 0) {
            noted_ = true;
            noteUntil_ = Time::time() + kNoteSeconds;
            note->setActive(true);
            if (Object* n = note->findChild("Points"))
                if (Text* t = n->getComponent<Text>()) t->text = "+" + std::to_string(points->carriedIn);
        } else if (note->activeSelf() && Time::time() >= noteUntil_) {
            note->setActive(false);
        }
    }
    const int score = points ? points->score : 0;
    // shown_ starts at -1, so a score of 0 is still written on the first frame.
    if (score == shown_) return;
    shown_ = score;
    if (Text* t = object().getComponent<Text>()) t->text = std::to_string(score) + " PTS";
}

}  // namespace kerb

namespace kerb {

void GateDistanceLabel::describe(TypeBuilder<GateDistanceLabel>& t) {
    t.field("gate", &GateDistanceLabel::gate).field("arrow", &GateDistanceLabel::arrow);
}

void GateDistanceLabel::onFrame() {
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const Object* car = m ? m->target.get() : nullptr;
    const Object* g = gate.get();
    if (!car || !g) return;
    const int metres = static_cast<int>(std::lround(glm::length(g->position() - car->position())));
    // Starts from the last verdict, which stands when there is no arrow target or the directions
    // below are too short to judge.
    bool behind = behind_;
    const Object* a = arrow.get();
    const FollowTarget* follow = a ? a->getComponent<FollowTarget>() : nullptr;
    if (const Object* aim = follow ? follow->target.get() : nullptr) {
        vec3 to = aim->position() - car->position(), ahead = car->forward();
        to.y = ahead.y = 0.f;
        // Very short vectors have no dependable direction: the target is within a metre, or the
        // car points almost straight up or down.
        if (glm::length(to) > 1.f && glm::length(ahead) > 0.1f) {
            // This is the cosine of the angle off the nose: 1 is dead ahead, -1 directly behind.
            // The warning starts past 120 degrees (-0.5) and ends only below about 107 (-0.3).
            const float c = glm::dot(glm::normalize(to), glm::normalize(ahead));
            // Apart, so a car turning round does not flicker between the two.
            behind = behind_ ? c < -0.3f : c < -0.5f;
        }
    }
    if (metres == shown_ && behind == behind_) return;
    shown_ = metres;
    behind_ = behind;
    Text* t = object().getComponent<Text>();
    if (!t) return;
    // The label's own colour is saved once, before the orange first replaces it, so it can be
    // restored when the car turns round.
    if (!colourKept_) {
        colour_ = t->color;
        colourKept_ = true;
    }
    t->text = (behind ? "TURN BACK " : "GATE ") + std::to_string(metres) + " m";
    t->color = behind ? vec4(1.f, 0.62f, 0.2f, 1.f) : colour_;
}

}  // namespace kerb
