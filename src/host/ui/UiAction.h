#pragma once
// What a widget does when used: calls named operations of components, as the
// scene data says. In data an action is one call or an array of calls:
//
//   "onClick": {"target": {"ref": "Canvas/Menu"}, "component": "StartUIManager",
//               "operation": "OpenCoinsShop"}
//   "onValueChanged": [{"target": ..., "component": ..., "operation": ...,
//                       "argument": 3}]
//
// A call with an "argument" always passes it (true/false, an integer, a
// number written with a decimal point, or a string); without one it passes
// what the widget gives (a slider its value, a toggle its state).
// Loading checks that the component type exists, that it has the
// operation, and that the target object carries such a component.
// Header-only so widgets with actions can be registered by the engine itself.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "host/Log.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

struct OperationCall {
    Handle<SceneObject> target;
    std::string component;  // registered type name
    std::string operation;
    OpArg argument;  // monostate: pass the widget's value

    // Calls the operation on the first live component of that type on the
    // target; false (and a log line) when there is none.
    bool Invoke(const OpArg& widgetValue) const {
        SceneObject* obj = target.Get();
        const ClassInfo* info = ComponentRegistry::Global().Find(component);
        const OperationInfo* op = info != nullptr ? info->FindOperation(operation) : nullptr;
        if (obj == nullptr || op == nullptr) {
            Log::Warning("UI action " + component + "." + operation + ": target is gone");
            return false;
        }
        for (const auto& c : obj->Components()) {
            if (c->TypeName() != component || !c->IsAlive()) continue;
            op->call(c.get(), std::holds_alternative<std::monostate>(argument) ? widgetValue : argument);
            return true;
        }
        Log::Warning("UI action " + component + "." + operation + ": no such component on '" + obj->Name() +
                     "'");
        return false;
    }
};

class UiAction {
public:
    std::vector<OperationCall> calls;
    // Code-side listeners, called after the data calls.
    std::vector<std::function<void(const OpArg&)>> listeners;

    void Invoke(const OpArg& widgetValue = {}) const {
        for (const OperationCall& c : calls) c.Invoke(widgetValue);
        for (const auto& l : listeners) l(widgetValue);
    }
    void AddListener(std::function<void(const OpArg&)> l) { listeners.push_back(std::move(l)); }
    bool Empty() const { return calls.empty() && listeners.empty(); }
};

template <>
struct FieldCodec<OpArg> {
    static std::string Read(OpArg& out, const Json& v, BindContext&) {
        if (v.is_null())
            out = std::monostate{};
        else if (v.is_boolean())
            out = v.get<bool>();
        else if (v.is_number_integer()) {
            const auto x = v.get<int64_t>();
            if (x < INT32_MIN || x > INT32_MAX) return "integer out of range";
            out = static_cast<int32_t>(x);
        } else if (v.is_number_float())
            out = v.get<float>();
        else if (v.is_string())
            out = v.get<std::string>();
        else
            return "expected true/false, a number or a string";
        return {};
    }
};

template <>
struct FieldCodec<OperationCall> {
    static std::string Read(OperationCall& out, const Json& v, BindContext& ctx) {
        if (!v.is_object()) return "expected {\"target\", \"component\", \"operation\"}";
        for (const auto& [key, value] : v.items()) {
            if (key != "target" && key != "component" && key != "operation" && key != "argument") {
                return "unknown key '" + key + "'";
            }
        }
        if (!v.contains("target") || !v.contains("component") || !v.contains("operation")) {
            return "needs \"target\", \"component\" and \"operation\"";
        }
        SceneObject* obj = nullptr;
        std::string err = ReadObjectRef(obj, v["target"], ctx);
        if (!err.empty()) return "target: " + err;
        if (obj == nullptr) return "target: must name an object";
        if (!v["component"].is_string() || !v["operation"].is_string()) {
            return "component and operation must be strings";
        }
        out.target = obj;
        out.component = v["component"].get<std::string>();
        out.operation = v["operation"].get<std::string>();
        const ClassInfo* info = ComponentRegistry::Global().Find(out.component);
        if (info == nullptr) return "unknown component type '" + out.component + "'";
        if (info->FindOperation(out.operation) == nullptr) {
            return "'" + out.component + "' has no operation '" + out.operation + "'";
        }
        bool found = false;
        for (const auto& c : obj->Components()) found = found || c->TypeName() == out.component;
        if (!found) return "object '" + obj->Name() + "' has no '" + out.component + "'";
        out.argument = std::monostate{};
        if (v.contains("argument")) {
            err = FieldCodec<OpArg>::Read(out.argument, v["argument"], ctx);
            if (!err.empty()) return "argument: " + err;
        }
        return {};
    }
};

template <>
struct FieldCodec<UiAction> {
    static std::string Read(UiAction& out, const Json& v, BindContext& ctx) {
        out.calls.clear();
        if (v.is_null()) return {};
        if (v.is_object()) {
            out.calls.emplace_back();
            return FieldCodec<OperationCall>::Read(out.calls.back(), v, ctx);
        }
        if (!v.is_array()) return "expected a call or an array of calls";
        out.calls.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string err = FieldCodec<OperationCall>::Read(out.calls[i], v[i], ctx);
            if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
        }
        return {};
    }
};

}  // namespace bt
