/*
 * Ties the UI widget classes to their type-name strings in the global ComponentRegistry, which
 * UiAction searches when it loads or invokes a call.
 */
#include "host/ui/UiComponents.h"

#include "host/Reflection.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/GraphicRaycaster.h"
#include "host/ui/Image.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/RectTransform.h"
#include "host/ui/ScrollContent.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"
#include "host/ui/Toggle.h"
#include "host/ui/ToggleGroup.h"

namespace bt {

void RegisterUiComponents() {
    auto& r = ComponentRegistry::Global();
    // Each string is a key that scene data spells out, so changing one breaks the data that still
    // uses the old name.
    r.Register<Canvas>("Canvas");
    r.Register<GraphicRaycaster>("GraphicRaycaster");
    r.Register<RectTransform>("RectTransform");
    r.Register<Image>("Image");
    r.Register<Text>("Text");
    r.Register<Button>("Button");
    r.Register<Toggle>("Toggle");
    r.Register<ToggleGroup>("ToggleGroup");
    r.Register<Slider>("Slider");
    r.Register<ScrollContent>("ScrollContent");
    r.Register<PanelAnimator>("PanelAnimator");
}

}  // namespace bt
