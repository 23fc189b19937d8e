#pragma once
// Per-class field and operation tables. Scene and template data bind a
// component's configured fields by name through these tables, buttons name
// operations, and scheduled operations are called by name.
//
//   static void Reflect(Fields<TimeController>& f) {
//       f.Field("m_slomoLength", &TimeController::m_slomoLength);
//       f.Operation("Pause", &TimeController::Pause);
//   }
//
// Records (plain structs used as field values) have the same static Reflect.
//
// A link (a reference, template, resource) that the class cannot do without
// is declared required; building a scene or template then fails with one line
// naming file, object, component and field when the data does not give it or
// it does not resolve. A link the class can go without is declared optional.
//
//   f.Field("m_spawnPointsParent", &EnemyManager::m_spawnPointsParent).Required()
//    .Field("m_deathEffect", &EnemyManager::m_deathEffect).Optional();

#include <array>
#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "host/Handle.h"

namespace bt {

class Component;
class SceneObject;
class Template;

using Json = nlohmann::json;

// Resolves references while data is bound onto fresh objects.
struct BindContext {
    // Object by path: relative to the template root inside a template, from
    // the scene's roots inside a scene file.
    std::function<SceneObject*(std::string_view path)> findObject;
    std::function<const Template*(std::string_view name)> findTemplate;
    std::function<std::shared_ptr<void>(std::type_index type, std::string_view name)> findResource;
};

// Argument of an operation called from data (buttons, toggles, sliders).
using OpArg = std::variant<std::monostate, bool, int32_t, float, std::string>;

enum class FieldNeed : uint8_t {
    PLAIN,     // a tuning value or a link not declared either way
    REQUIRED,  // must be given by the data and resolve
    OPTIONAL,  // a link the class goes without
};

struct FieldInfo {
    std::string name;
    // Returns an empty string on success, else the reason.
    std::function<std::string(void* target, const Json& value, BindContext& ctx)> bind;
    FieldNeed need = FieldNeed::PLAIN;
    // Whether the field holds a value: a link that resolved, a list whose
    // entries all did. Kinds that always hold one (numbers) read as set.
    std::function<bool(const void* target)> isSet;
    // Mixes the field's value into a game-state checksum (see
    // host/replay/StateChecksum.h): numbers, flags, enumerations, vectors,
    // texts and records by value, links by whether they are set.
    std::function<void(const void* target, uint64_t& hash)> hash;
};

struct OperationInfo {
    std::string name;
    std::function<void(Component* target, const OpArg& arg)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
};

template <typename T>
struct FieldCodec;

// Whether a field value holds something: links, templates, resources and
// lists of them can be empty; other kinds always count as set.
template <typename M>
struct FieldPresence {
    static bool IsSet(const M&) { return true; }
};
template <typename C>
struct FieldPresence<Handle<C>> {
    static bool IsSet(const Handle<C>& h) { return static_cast<bool>(h); }
};
template <typename P>
struct FieldPresence<P*> {
    static bool IsSet(P* p) { return p != nullptr; }
};
template <typename R>
struct FieldPresence<std::shared_ptr<R>> {
    static bool IsSet(const std::shared_ptr<R>& p) { return p != nullptr; }
};
template <>
struct FieldPresence<std::string> {
    static bool IsSet(const std::string& s) { return !s.empty(); }
};
template <typename E>
struct FieldPresence<std::vector<E>> {
    static bool IsSet(const std::vector<E>& v) {
        if (v.empty()) return false;
        for (const E& e : v) {
            if (!FieldPresence<E>::IsSet(e)) return false;
        }
        return true;
    }
};
template <typename E, size_t N>
struct FieldPresence<std::array<E, N>> {
    static bool IsSet(const std::array<E, N>& v) {
        for (const E& e : v) {
            if (!FieldPresence<E>::IsSet(e)) return false;
        }
        return true;
    }
};

template <typename M>
struct FieldHash;

template <typename T>
class Fields {
public:
    explicit Fields(std::vector<FieldInfo>& fields, std::vector<OperationInfo>* ops = nullptr)
        : m_fields(fields), m_ops(ops) {}

    template <typename M>
    Fields& Field(std::string name, M T::*member) {
        FieldInfo info;
        info.name = std::move(name);
        info.bind = [member](void* target, const Json& v, BindContext& ctx) {
            return FieldCodec<M>::Read(static_cast<T*>(target)->*member, v, ctx);
        };
        info.isSet = [member](const void* target) {
            return FieldPresence<M>::IsSet(static_cast<const T*>(target)->*member);
        };
        info.hash = [member](const void* target, uint64_t& h) {
            FieldHash<M>::Mix(h, static_cast<const T*>(target)->*member);
        };
        m_fields.push_back(std::move(info));
        return *this;
    }
    // The field declared last must be given by the data and resolve.
    Fields& Required() {
        if (!m_fields.empty()) m_fields.back().need = FieldNeed::REQUIRED;
        return *this;
    }
    // The field declared last is a link the class goes without.
    Fields& Optional() {
        if (!m_fields.empty()) m_fields.back().need = FieldNeed::OPTIONAL;
        return *this;
    }

    Fields& Operation(std::string name, void (T::*fn)()) {
        if (m_ops) {
            m_ops->push_back(OperationInfo{std::move(name), [fn](Component* c, const OpArg&) {
                                               (static_cast<T*>(c)->*fn)();
                                           }});
        }
        return *this;
    }
    template <typename A>
    Fields& Operation(std::string name, void (T::*fn)(A)) {
        using D = std::decay_t<A>;
        if (m_ops) {
            m_ops->push_back(OperationInfo{std::move(name), [fn](Component* c, const OpArg& arg) {
                                               D value{};
                                               if (const D* p = std::get_if<D>(&arg)) value = *p;
                                               (static_cast<T*>(c)->*fn)(value);
                                           }});
        }
        return *this;
    }

private:
    std::vector<FieldInfo>& m_fields;
    std::vector<OperationInfo>* m_ops;
};

// The registry of component classes that data files may name.
class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    template <typename T>
    void Register(std::string name) {
        if (m_byName.count(name)) return;
        auto info = std::make_unique<ClassInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        Fields<T> f(info->fields, &info->operations);
        T::Reflect(f);
        m_byType[info->type] = info.get();
        m_byName[name] = std::move(info);
    }
    const ClassInfo* Find(std::string_view name) const;
    const ClassInfo* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> m_byName;
    std::map<std::type_index, ClassInfo*> m_byType;
};

// Binds one JSON object of field values onto a target through a field table;
// returns "" or "field 'x': reason".
std::string BindFields(void* target, const std::vector<FieldInfo>& fields, const Json& values, BindContext& ctx);

// The first required field of the table that the data did not give (its
// name is not among `given`) or that holds nothing, as "field 'x': reason";
// "" when every required field is set.
std::string CheckRequiredFields(const void* target, const std::vector<FieldInfo>& fields,
                                const std::vector<std::string_view>& given);
// The required fields of the table that hold nothing now.
std::vector<std::string> UnsetRequiredFields(const void* target, const std::vector<FieldInfo>& fields);

// ---- codecs ---------------------------------------------------------------

template <typename T, typename = void>
struct HasReflect : std::false_type {};
template <typename T>
struct HasReflect<T, std::void_t<decltype(T::Reflect(std::declval<Fields<T>&>()))>> : std::true_type {};

template <typename T>
struct FieldCodec {
    static std::string Read(T& out, const Json& v, BindContext& ctx) {
        if constexpr (std::is_enum_v<T>) {
            if (!v.is_number_integer()) return "expected an integer";
            out = static_cast<T>(v.get<int64_t>());
            return {};
        } else if constexpr (HasReflect<T>::value) {
            if (!v.is_object()) return "expected an object";
            std::vector<FieldInfo> fields;
            Fields<T> f(fields);
            T::Reflect(f);
            return BindFields(&out, fields, v, ctx);
        } else {
            static_assert(sizeof(T) == 0, "no codec for this field type");
            return {};
        }
    }
};

template <>
struct FieldCodec<bool> {
    static std::string Read(bool& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<int32_t> {
    static std::string Read(int32_t& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<float> {
    static std::string Read(float& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<double> {
    static std::string Read(double& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<std::string> {
    static std::string Read(std::string& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<glm::vec2> {
    static std::string Read(glm::vec2& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<glm::vec3> {
    static std::string Read(glm::vec3& out, const Json& v, BindContext&);
};
template <>
struct FieldCodec<glm::vec4> {
    static std::string Read(glm::vec4& out, const Json& v, BindContext&);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::string Read(glm::quat& out, const Json& v, BindContext&);
};
// A template by name: "Enemy Walker" or {"template": "Enemy Walker"}.
template <>
struct FieldCodec<const Template*> {
    static std::string Read(const Template*& out, const Json& v, BindContext& ctx);
};
// A scene object by path: {"ref": "Canvas/Score"}.
template <>
struct FieldCodec<Handle<SceneObject>> {
    static std::string Read(Handle<SceneObject>& out, const Json& v, BindContext& ctx);
};

std::string ReadObjectRef(SceneObject*& out, const Json& v, BindContext& ctx);

inline void MixFieldHash(uint64_t& h, uint64_t word) {
    h ^= word;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
}

// Values by their bytes (numbers, enumerations, glm vectors and
// quaternions), records field by field, anything else (links, templates,
// resources) by whether it is set: an address differs from run to run.
template <typename M>
struct FieldHash {
    static void Mix(uint64_t& h, const M& v) {
        if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, glm::vec2> ||
                      std::is_same_v<M, glm::vec3> || std::is_same_v<M, glm::vec4> || std::is_same_v<M, glm::quat>) {
            unsigned char bytes[(sizeof(M) + 7) / 8 * 8] = {};
            std::memcpy(bytes, &v, sizeof(M));
            for (size_t i = 0; i < sizeof bytes; i += 8) {
                uint64_t word = 0;
                std::memcpy(&word, bytes + i, 8);
                MixFieldHash(h, word);
            }
        } else if constexpr (HasReflect<M>::value) {
            static const std::vector<FieldInfo> fields = [] {
                std::vector<FieldInfo> f;
                Fields<M> table(f);
                M::Reflect(table);
                return f;
            }();
            for (const FieldInfo& f : fields) f.hash(&v, h);
        } else {
            MixFieldHash(h, FieldPresence<M>::IsSet(v) ? 1 : 2);
        }
    }
};
template <>
struct FieldHash<std::string> {
    static void Mix(uint64_t& h, const std::string& v) {
        MixFieldHash(h, v.size());
        for (char c : v) MixFieldHash(h, static_cast<unsigned char>(c));
    }
};
template <typename E>
struct FieldHash<std::vector<E>> {
    static void Mix(uint64_t& h, const std::vector<E>& v) {
        MixFieldHash(h, v.size());
        for (const E& e : v) FieldHash<E>::Mix(h, e);
    }
};
template <typename E, size_t N>
struct FieldHash<std::array<E, N>> {
    static void Mix(uint64_t& h, const std::array<E, N>& v) {
        for (const E& e : v) FieldHash<E>::Mix(h, e);
    }
};

// A component by the path of its object: {"ref": "Canvas/Score"}; the first
// component of the field's type on that object.
template <typename C>
struct FieldCodec<Handle<C>> {
    static std::string Read(Handle<C>& out, const Json& v, BindContext& ctx);
};

// A resource by name, e.g. an audio clip.
template <typename R>
struct FieldCodec<std::shared_ptr<const R>> {
    static std::string Read(std::shared_ptr<const R>& out, const Json& v, BindContext& ctx) {
        if (v.is_null()) {
            out.reset();
            return {};
        }
        if (!v.is_string()) return "expected a resource name";
        auto r = ctx.findResource ? ctx.findResource(typeid(R), v.get<std::string>()) : nullptr;
        if (!r) return "no resource named '" + v.get<std::string>() + "'";
        out = std::static_pointer_cast<const R>(r);
        return {};
    }
};

template <typename E>
struct FieldCodec<std::vector<E>> {
    static std::string Read(std::vector<E>& out, const Json& v, BindContext& ctx) {
        if (!v.is_array()) return "expected an array";
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            std::string err = FieldCodec<E>::Read(out[i], v[i], ctx);
            if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
        }
        return {};
    }
};

template <typename E, size_t N>
struct FieldCodec<std::array<E, N>> {
    static std::string Read(std::array<E, N>& out, const Json& v, BindContext& ctx) {
        if (!v.is_array() || v.size() != N) return "expected an array of " + std::to_string(N);
        for (size_t i = 0; i < N; ++i) {
            std::string err = FieldCodec<E>::Read(out[i], v[i], ctx);
            if (!err.empty()) return "[" + std::to_string(i) + "]: " + err;
        }
        return {};
    }
};

}  // namespace bt

#include "host/SceneObject.h"

namespace bt {

template <typename C>
std::string FieldCodec<Handle<C>>::Read(Handle<C>& out, const Json& v, BindContext& ctx) {
    SceneObject* obj = nullptr;
    std::string err = ReadObjectRef(obj, v, ctx);
    if (!err.empty()) return err;
    if (obj == nullptr) {
        out.Reset();
        return {};
    }
    C* c = obj->GetComponent<C>();
    if (c == nullptr) return "object '" + obj->Name() + "' has no component of the field's type";
    out = c;
    return {};
}

}  // namespace bt
