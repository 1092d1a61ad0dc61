/*
 * Shows the pictures in turn by hiding all four and then showing the one currentImg names, driven
 * by a repeating call.
 */
#include "menus/MainMenuAnimationScript.h"

#include <string>

#include "menus/MenuObjects.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace kerb {

void MainMenuAnimationScript::describe(TypeBuilder<MainMenuAnimationScript>& t) {
    t.field("img1", &MainMenuAnimationScript::img1)
        .field("img2", &MainMenuAnimationScript::img2)
        .field("img3", &MainMenuAnimationScript::img3)
        .field("img4", &MainMenuAnimationScript::img4)
        .field("currentImg", &MainMenuAnimationScript::currentImg)
        .method("playAnimation", &MainMenuAnimationScript::playAnimation);
}

void MainMenuAnimationScript::onBegin() {
    // The repeat below counts scaled time, so a scale left at 0 would freeze the cycle on its
    // first picture.
    Time::setTimeScale(1.f);
    currentImg = 1;
    // Called directly because the repeat first fires only after kPeriod.
    playAnimation();
    invokeRepeating("playAnimation", kPeriod, kPeriod);
}

void MainMenuAnimationScript::playAnimation() {
    const ObjectRef* pictures[] = {&img1, &img2, &img3, &img4};
    for (const ObjectRef* p : pictures) menu::hide(*p);
    if (currentImg < 1 || currentImg > 4) {
        // Set from outside (console, scene): start the cycle again rather than index past it.
        logLine("picture number " + std::to_string(currentImg) + " is not 1 to 4: showing picture 1");
        currentImg = 1;
    }
    menu::show(*pictures[currentImg - 1]);
    // Steps 1 to 2, 2 to 3 and 3 to 4; then 4 % 4 + 1 gives 1 again.
    currentImg = currentImg % 4 + 1;
}

}  // namespace kerb
