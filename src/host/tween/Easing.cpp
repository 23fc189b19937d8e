/*
 * Turns curve names into EaseType values and back, and bends a progress of 0 to 1 along the chosen
 * curve. Ease settles the ends itself and passes only values strictly between them to Raw, which
 * holds the formulas. Names and values are tied by position in one table, used in both directions.
 * Nothing is kept between calls.
 */
#include "host/tween/Easing.h"

#include <cctype>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

namespace bt {

namespace {

// Must follow the order of EaseType, since the index is the value. The assertion below catches a
// missing name, but not two that are swapped.
constexpr const char* NAMES[] = {
    "linear",         "spring",          "easeInQuad",  "easeOutQuad",  "easeInOutQuad",  "easeInCubic",
    "easeOutCubic",   "easeInOutCubic",  "easeInQuart", "easeOutQuart", "easeInOutQuart", "easeInQuint",
    "easeOutQuint",   "easeInOutQuint",  "easeInSine",  "easeOutSine",  "easeInOutSine",  "easeInExpo",
    "easeOutExpo",    "easeInOutExpo",   "easeInCirc",  "easeOutCirc",  "easeInOutCirc",  "easeInBounce",
    "easeOutBounce",  "easeInOutBounce", "easeInBack",  "easeOutBack",  "easeInOutBack",  "easeInElastic",
    "easeOutElastic", "easeInOutElastic"};
static_assert(std::size(NAMES) == static_cast<size_t>(EaseType::COUNT));

// Makes spellings comparable: "Ease-In_Out Quad" becomes "easeinoutquad".
std::string Fold(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '-' || c == '_' || c == ' ') continue;
        // The cast matters: tolower is undefined for negative values, which a plain char above 127
        // can be.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

constexpr float PI = glm::pi<float>();
// Sets the overshoot: easeInBack dips to about -0.1 near t = 0.42, and easeOutBack peaks at about
// 1.1 near 0.58.
constexpr float BACK = 1.70158f;

float OutBounce(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Expects 0 < t < 1. At the ends some curves miss: easeInExpo gives 2^-10 at 0, not 0. Past 1,
// spring and easeInCirc would yield NaN.
float Raw(EaseType type, float t) {
    switch (type) {
        case EaseType::LINEAR:
            return t;
        case EaseType::SPRING:
            // The sine swings faster as t grows while the power of 1 - t damps it. It overshoots
            // early: about 1.05 at t = 0.5.
            return (std::sin(t * PI * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) *
                   (1.0f + 1.2f * (1.0f - t));
        case EaseType::EASE_IN_QUAD:
            return t * t;
        case EaseType::EASE_OUT_QUAD:
            return -t * (t - 2.0f);
        case EaseType::EASE_IN_OUT_QUAD:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case EaseType::EASE_IN_CUBIC:
            return t * t * t;
        case EaseType::EASE_OUT_CUBIC: {
            // In the out curves u runs from -1 to 0. Odd powers stay negative and are added to 1,
            // even ones are subtracted from it.
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case EaseType::EASE_IN_OUT_CUBIC: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // Doubled so that u again covers -1 to 0 over the second half: t = 0.75 gives u = -0.5
            // and 0.9375.
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case EaseType::EASE_IN_QUART:
            return t * t * t * t;
        case EaseType::EASE_OUT_QUART: {
            const float u = t - 1.0f;
            return 1.0f - u * u * u * u;
        }
        case EaseType::EASE_IN_OUT_QUART: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            // Not doubled here, so u starts at -0.5 and the factor 8 makes the halves meet at 0.5.
            const float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case EaseType::EASE_IN_QUINT:
            return t * t * t * t * t;
        case EaseType::EASE_OUT_QUINT: {
            const float u = t - 1.0f;
            return u * u * u * u * u + 1.0f;
        }
        case EaseType::EASE_IN_OUT_QUINT: {
            if (t < 0.5f) return 16.0f * t * t * t * t * t;
            const float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u * u * u + 1.0f;
        }
        case EaseType::EASE_IN_SINE:
            return 1.0f - std::cos(t * PI / 2.0f);
        case EaseType::EASE_OUT_SINE:
            return std::sin(t * PI / 2.0f);
        case EaseType::EASE_IN_OUT_SINE:
            return -0.5f * (std::cos(PI * t) - 1.0f);
        case EaseType::EASE_IN_EXPO:
            return std::pow(2.0f, 10.0f * (t - 1.0f));
        case EaseType::EASE_OUT_EXPO:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case EaseType::EASE_IN_OUT_EXPO:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case EaseType::EASE_IN_CIRC:
            return 1.0f - std::sqrt(1.0f - t * t);
        case EaseType::EASE_OUT_CIRC: {
            const float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case EaseType::EASE_IN_OUT_CIRC: {
            if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        case EaseType::EASE_IN_BOUNCE:
            // The out bounce turned around in both time and value.
            return 1.0f - OutBounce(1.0f - t);
        case EaseType::EASE_OUT_BOUNCE:
            return OutBounce(t);
        case EaseType::EASE_IN_OUT_BOUNCE:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                            : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        case EaseType::EASE_IN_BACK:
            return t * t * ((BACK + 1.0f) * t - BACK);
        case EaseType::EASE_OUT_BACK: {
            const float u = t - 1.0f;
            return u * u * ((BACK + 1.0f) * u + BACK) + 1.0f;
        }
        case EaseType::EASE_IN_OUT_BACK: {
            // Each half is scaled by 0.5, which would halve the overshoot too; the larger s
            // doubles it first, so about 0.1 remains.
            const float s = BACK * 1.525f;
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (u * u * ((s + 1.0f) * u - s));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case EaseType::EASE_IN_ELASTIC: {
            // The period of the swing. Shifting by a quarter of it puts the sine at -1 when u = 0,
            // so the curve arrives at exactly 1.
            const float p = 0.3f;
            const float u = t - 1.0f;
            return -std::pow(2.0f, 10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * PI) / p);
        }
        case EaseType::EASE_OUT_ELASTIC: {
            const float p = 0.3f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t - p / 4.0f) * (2.0f * PI) / p) + 1.0f;
        }
        case EaseType::EASE_IN_OUT_ELASTIC: {
            // Measured in u, which runs twice as fast as t. At u = 0 both branches give 0.5.
            const float p = 0.3f * 1.5f;
            const float u = 2.0f * t - 1.0f;
            if (u < 0.0f)
                return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * PI) / p);
            return 0.5f * std::pow(2.0f, -10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * PI) / p) + 1.0f;
        }
        // Not a curve; it leaves the switch and gives t unchanged.
        case EaseType::COUNT:
            break;
    }
    return t;
}

}  // namespace

std::optional<EaseType> ParseEaseType(std::string_view name) {
    const std::string folded = Fold(name);
    for (size_t i = 0; i < std::size(NAMES); ++i) {
        // Folds the table's names anew on each call, so parse once and keep the value rather than
        // parsing per frame.
        if (Fold(NAMES[i]) == folded) return static_cast<EaseType>(i);
    }
    return std::nullopt;
}

const char* EaseTypeName(EaseType type) {
    const size_t i = static_cast<size_t>(type);
    // COUNT and values beyond it give "?", which ParseEaseType does not accept back.
    return i < std::size(NAMES) ? NAMES[i] : "?";
}

float Ease(EaseType type, float t) {
    // Written as a negation so that NaN also gives 0. Exact ends let a tween land on its target,
    // though spring, back and elastic curves leave 0..1 on the way.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return Raw(type, t);
}

}  // namespace bt
