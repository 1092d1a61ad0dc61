/*
 * Adds the UI components to the registry it is given, each under its class name. The bases Graphic
 * and Selectable are not added themselves; their fields are described through the classes derived
 * from them, as Image and Slider do.
 */
#include "platform/ui/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace kerb::ui {

void registerTypes(TypeRegistry& types) {
    types.add<Button>("Button");
    types.add<Canvas>("Canvas");
    types.add<EventTrigger>("EventTrigger");
    types.add<Image>("Image");
    types.add<RectTransform>("RectTransform");
    types.add<ScrollRect>("ScrollRect");
    types.add<Slider>("Slider");
    types.add<Text>("Text");
    types.add<Toggle>("Toggle");
}

}  // namespace kerb::ui
