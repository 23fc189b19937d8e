#pragma once
// Lets pointers reach the widgets of the canvas on the same object. Disabled
// (or absent), the canvas takes no pointer events and no controller focus;
// pointers go to canvases below it instead. Pointers already down keep
// getting their up and end-drag events, so nothing stays held.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class GraphicRaycaster : public Component {
public:
    static void Reflect(Fields<GraphicRaycaster>& f) {
        f.Operation("SetRaycastEnabled", &GraphicRaycaster::SetRaycastEnabled);
    }
    void SetRaycastEnabled(bool on) { SetEnabled(on); }
};

}  // namespace bt
