#pragma once
// What a component is to the UI: a canvas, a rectangle, a graphic, a pointer
// handler... The UI asks this of every component of every UI object on every
// layout and of every parent when a widget looks up its rectangle; a
// component's class never changes, so the answer is worked out once by
// casting and kept on the component (Component::UiKinds).

#include <cstdint>

namespace bt {

class Component;
class SceneObject;

enum UiKind : uint16_t {
    UI_KIND_KNOWN = 1u << 0,  // worked out (set on every component looked at)
    UI_KIND_CANVAS = 1u << 1,
    UI_KIND_RECT_TRANSFORM = 1u << 2,
    UI_KIND_PANEL = 1u << 3,
    UI_KIND_GRAPHIC = 1u << 4,
    UI_KIND_TEXT = 1u << 5,
    UI_KIND_SELECTABLE = 1u << 6,
    UI_KIND_POLL_HANDLER = 1u << 7,
    UI_KIND_SCROLL = 1u << 8,
    UI_KIND_POINTER_HANDLER = 1u << 9,
    UI_KIND_RAYCASTER = 1u << 10,
};

// The UiKind bits of the component's class.
uint16_t UiKindsOf(Component* c);
// The object's first component of that kind, like GetComponent<T> of the
// matching class; null when it has none.
Component* FirstOfUiKind(const SceneObject& obj, uint16_t kind);

}  // namespace bt
