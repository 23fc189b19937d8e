#pragma once
// A slider widget with a value between minValue and maxValue. Setting the
// value clamps it; onValueChanged names an operation called on change.

#include <algorithm>
#include <string>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Slider : public Component {
public:
    static void Reflect(Fields<Slider>& f) {
        f.Field("minValue", &Slider::minValue).Field("maxValue", &Slider::maxValue).Field("m_value", &Slider::m_value);
    }
    float minValue = 0.0f;
    float maxValue = 1.0f;

    float Value() const { return m_value; }
    void SetValue(float v) { m_value = std::clamp(v, minValue, maxValue); }

private:
    float m_value = 0.0f;
};

}  // namespace bt
