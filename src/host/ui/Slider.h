#pragma once
// A slider widget with a value between minValue and maxValue. Setting the
// value clamps it; onValueChanged is called with the new value (a float)
// only when the value changes. Pressing or dragging inside the slider's
// rectangle sets the value from the pointer's position along it. Optional
// fill and handle elements follow the value through their anchors.
// Header-only (see Graphic.h).

#include <algorithm>
#include <cmath>
#include <string>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Selectable.h"
#include "host/ui/UiAction.h"

namespace bt {

class Slider : public Selectable {
public:
    enum class Direction : int32_t {
        LEFT_TO_RIGHT = 0,
        RIGHT_TO_LEFT = 1,
        BOTTOM_TO_TOP = 2,
        TOP_TO_BOTTOM = 3
    };

    static void Reflect(Fields<Slider>& f) {
        ReflectSelectable(f);
        f.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue);
        f.Field("m_value", &Slider::m_value).Field("value", &Slider::m_value);
        f.Field("wholeNumbers", &Slider::wholeNumbers).Field("direction", &Slider::direction);
        f.Field("fillRect", &Slider::fillRect).Field("handleRect", &Slider::handleRect);
        f.Field("onValueChanged", &Slider::onValueChanged);
        f.Operation("SetValue", &Slider::SetValue);
    }
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Direction direction = Direction::LEFT_TO_RIGHT;
    // Stretched from the start to the value.
    Handle<RectTransform> fillRect;
    // Placed at the value.
    Handle<RectTransform> handleRect;
    UiAction onValueChanged;

    float Value() const { return m_value; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0 at minValue, 1 at maxValue.
    float NormalizedValue() const {
        const float span = maxValue - minValue;
        return span != 0.0f ? std::clamp((m_value - minValue) / span, 0.0f, 1.0f) : 0.0f;
    }
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    uint32_t HandledPointerEvents() const override { return DOWN | UP | DRAG; }
    void OnPointerDown(const PointerEventData& e) override {
        Selectable::OnPointerDown(e);
        FollowPointer(e);
    }
    void OnDrag(const PointerEventData& e) override { FollowPointer(e); }
    bool Step(int dir) override {
        if (!IsInteractable()) return true;
        const float step = wholeNumbers ? 1.0f : (maxValue - minValue) / 10.0f;
        SetValue(m_value + static_cast<float>(Reversed() ? -dir : dir) * step);
        return true;
    }

    // Moves the fill and handle elements to the value.
    void UpdateVisuals() {
        const float t = NormalizedValue();
        const bool vertical = Vertical();
        const int axis = vertical ? 1 : 0;
        const float at = Reversed() ? 1.0f - t : t;
        if (RectTransform* fill = fillRect.Get()) {
            fill->anchorMin[axis] = Reversed() ? at : 0.0f;
            fill->anchorMax[axis] = Reversed() ? 1.0f : at;
        }
        if (RectTransform* handle = handleRect.Get()) {
            handle->anchorMin[axis] = at;
            handle->anchorMax[axis] = at;
        }
    }

protected:
    void OnCreate() override {
        m_value = Clamp(m_value);
        UpdateVisuals();
    }

private:
    bool Vertical() const {
        return direction == Direction::BOTTOM_TO_TOP || direction == Direction::TOP_TO_BOTTOM;
    }
    bool Reversed() const {
        return direction == Direction::RIGHT_TO_LEFT || direction == Direction::TOP_TO_BOTTOM;
    }

    float Clamp(float v) const {
        const float lo = std::min(minValue, maxValue);
        const float hi = std::max(minValue, maxValue);
        if (!std::isfinite(v)) v = lo;
        v = std::clamp(v, lo, hi);
        return wholeNumbers ? std::round(v) : v;
    }
    void Set(float v, bool notify) {
        v = Clamp(v);
        if (v == m_value) return;
        m_value = v;
        UpdateVisuals();
        if (notify) onValueChanged.Invoke(OpArg{m_value});
    }
    void FollowPointer(const PointerEventData& e) {
        if (!IsInteractable()) return;
        const int axis = Vertical() ? 1 : 0;
        const float len = e.handlerRect.max[axis] - e.handlerRect.min[axis];
        if (!(len > 0.0f)) return;
        float t = std::clamp((e.position[axis] - e.handlerRect.min[axis]) / len, 0.0f, 1.0f);
        if (Reversed()) t = 1.0f - t;
        SetNormalizedValue(t);
    }

    float m_value = 0.0f;
};

}  // namespace bt
