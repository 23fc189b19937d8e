#pragma once
// Named arguments of a tween, as the camera rig passes them:
//
//   Tween::MoveTo(obj, TweenArgs::Hash("position", target, "easetype", "easeInOutBack",
//                                      "oncomplete", "Shake", "ignoretimescale", true));
//
// Keys are matched without regard to case. Numbers may be given as integers
// or floating point; strings as literals.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Handle.h"

namespace bt {

class SceneObject;
class Component;
class Transform;

// A completion callable and its owner: the component or object whose state
// it touches (usually the one that starts the tween). Once the owner is gone
// the callable is dropped uncalled, so it may capture the owner's pointer.
//
//   Tween::Hash("position", p, "oncomplete", TweenCallback{this, [this] { Land(); }})
struct TweenCallback {
    Handle<Object> owner;
    std::function<void()> call;
};

using TweenValue = std::variant<bool, int32_t, float, glm::vec3, std::string, std::vector<glm::vec3>,
                                SceneObject*, Component*, Transform*, TweenCallback>;

class TweenArgs {
public:
    TweenArgs() = default;

    template <typename... Rest>
    static TweenArgs Hash(Rest&&... rest) {
        static_assert(sizeof...(Rest) % 2 == 0, "Hash takes key, value pairs");
        TweenArgs a;
        a.Add(std::forward<Rest>(rest)...);
        return a;
    }

    template <typename V>
    TweenArgs& Set(std::string_view key, V&& value) {
        return SetValue(key, ToValue(std::forward<V>(value)));
    }
    TweenArgs& SetValue(std::string_view key, TweenValue value);

    const TweenValue* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, TweenValue>>& Entries() const { return m_entries; }

private:
    void Add() {}
    template <typename K, typename V, typename... Rest>
    void Add(K&& key, V&& value, Rest&&... rest) {
        Set(std::string_view(key), std::forward<V>(value));
        Add(std::forward<Rest>(rest)...);
    }

    template <typename V>
    static TweenValue ToValue(V&& v) {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, bool>) {
            return TweenValue(std::in_place_type<bool>, v);
        } else if constexpr (std::is_integral_v<D>) {
            return TweenValue(std::in_place_type<int32_t>, static_cast<int32_t>(v));
        } else if constexpr (std::is_floating_point_v<D>) {
            return TweenValue(std::in_place_type<float>, static_cast<float>(v));
        } else if constexpr (std::is_convertible_v<V, std::string_view> && !std::is_pointer_v<D>) {
            return TweenValue(std::in_place_type<std::string>, std::string(std::string_view(v)));
        } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            return TweenValue(std::in_place_type<std::string>, std::string(v));
        } else if constexpr (std::is_convertible_v<D, SceneObject*> && std::is_pointer_v<D>) {
            return TweenValue(std::in_place_type<SceneObject*>, v);
        } else if constexpr (std::is_convertible_v<D, Component*> && std::is_pointer_v<D>) {
            return TweenValue(std::in_place_type<Component*>, v);
        } else if constexpr (std::is_convertible_v<D, Transform*> && std::is_pointer_v<D>) {
            return TweenValue(std::in_place_type<Transform*>, v);
        } else if constexpr (std::is_invocable_v<D>) {
            static_assert(!std::is_invocable_v<D>,
                          "a completion callable needs its owner: pass TweenCallback{owner, callable}");
            return TweenValue();
        } else {
            return TweenValue(std::forward<V>(v));
        }
    }

    std::vector<std::pair<std::string, TweenValue>> m_entries;
};

}  // namespace bt
