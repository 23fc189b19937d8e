/*
 * Classifies components by casting and caches the answer on each as a bit mask, so that later
 * questions cost a bit test. FirstOfUiKind goes through UiKindsOf, so a search also fills the
 * cache of the components it passes.
 */
#include "host/ui/UiKinds.h"

#include "host/SceneObject.h"
#include "host/ui/Canvas.h"
#include "host/ui/Graphic.h"
#include "host/ui/GraphicRaycaster.h"
#include "host/ui/IInputPollHandler.h"
#include "host/ui/IPointerHandler.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/RectTransform.h"
#include "host/ui/ScrollContent.h"
#include "host/ui/Selectable.h"
#include "host/ui/Text.h"

namespace bt {

uint16_t UiKindsOf(Component* c) {
    uint16_t k = c->UiKinds();
    if (k != 0) return k;
    // Zero means not worked out yet, so this bit keeps a component that matches no cast from being
    // cast again on every call.
    k = UI_KIND_KNOWN;
    if (dynamic_cast<Canvas*>(c) != nullptr) k |= UI_KIND_CANVAS;
    if (dynamic_cast<RectTransform*>(c) != nullptr) k |= UI_KIND_RECT_TRANSFORM;
    if (dynamic_cast<PanelAnimator*>(c) != nullptr) k |= UI_KIND_PANEL;
    // Bits add up along the class hierarchy: a Text gets both GRAPHIC and TEXT.
    if (dynamic_cast<Graphic*>(c) != nullptr) k |= UI_KIND_GRAPHIC;
    if (dynamic_cast<Text*>(c) != nullptr) k |= UI_KIND_TEXT;
    if (dynamic_cast<Selectable*>(c) != nullptr) k |= UI_KIND_SELECTABLE;
    if (dynamic_cast<IInputPollHandler*>(c) != nullptr) k |= UI_KIND_POLL_HANDLER;
    if (dynamic_cast<ScrollContent*>(c) != nullptr) k |= UI_KIND_SCROLL;
    if (dynamic_cast<IPointerHandler*>(c) != nullptr) k |= UI_KIND_POINTER_HANDLER;
    if (dynamic_cast<GraphicRaycaster*>(c) != nullptr) k |= UI_KIND_RAYCASTER;
    c->SetUiKinds(k);
    return k;
}

Component* FirstOfUiKind(const SceneObject& obj, uint16_t kind) {
    // Disabled components count too; callers check the state themselves.
    for (const auto& owned : obj.Components()) {
        if ((UiKindsOf(owned.get()) & kind) != 0) return owned.get();
    }
    return nullptr;
}

}  // namespace bt
