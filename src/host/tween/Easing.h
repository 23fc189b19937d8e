#pragma once
// Easing curves of tweens: progress 0..1 in, eased progress out. Every curve
// gives exactly 0 at 0 and exactly 1 at 1; the back, elastic and spring
// curves overshoot in between.

#include <optional>
#include <string_view>

namespace bt {

enum class EaseType {
    LINEAR,
    SPRING,
    EASE_IN_QUAD,
    EASE_OUT_QUAD,
    EASE_IN_OUT_QUAD,
    EASE_IN_CUBIC,
    EASE_OUT_CUBIC,
    EASE_IN_OUT_CUBIC,
    EASE_IN_QUART,
    EASE_OUT_QUART,
    EASE_IN_OUT_QUART,
    EASE_IN_QUINT,
    EASE_OUT_QUINT,
    EASE_IN_OUT_QUINT,
    EASE_IN_SINE,
    EASE_OUT_SINE,
    EASE_IN_OUT_SINE,
    EASE_IN_EXPO,
    EASE_OUT_EXPO,
    EASE_IN_OUT_EXPO,
    EASE_IN_CIRC,
    EASE_OUT_CIRC,
    EASE_IN_OUT_CIRC,
    EASE_IN_BOUNCE,
    EASE_OUT_BOUNCE,
    EASE_IN_OUT_BOUNCE,
    EASE_IN_BACK,
    EASE_OUT_BACK,
    EASE_IN_OUT_BACK,
    EASE_IN_ELASTIC,
    EASE_OUT_ELASTIC,
    EASE_IN_OUT_ELASTIC,
    COUNT
};

// "easeInOutBack", "easeinoutback", "ease-in-out-back" and "EASE_IN_OUT_BACK"
// all name the same curve; empty when the name is unknown.
std::optional<EaseType> ParseEaseType(std::string_view name);
const char* EaseTypeName(EaseType type);

float Ease(EaseType type, float t);

}  // namespace bt
