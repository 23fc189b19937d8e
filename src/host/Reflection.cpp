/*
 * Looks up component classes and their members by name, and converts JSON values into the fields
 * those tables describe. BindFields finds each key's FieldInfo and calls its bind function, which
 * ends in one of the FieldCodec readers here or in the header. Readers return an empty string on
 * success or a reason, and each level puts its own location in front. Required links are checked
 * separately, after binding.
 */
#include "host/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/Transform.h"

namespace bt {

const FieldInfo* ClassInfo::FindField(std::string_view n) const {
    for (const auto& f : fields) {
        // The result points into the vector, so it is valid only until the table is changed.
        if (f.name == n) return &f;
    }
    return nullptr;
}

const OperationInfo* ClassInfo::FindOperation(std::string_view n) const {
    for (const auto& o : operations) {
        if (o.name == n) return &o;
    }
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
    // Built on first use, so classes can be registered from static initialisers in any order.
    static ComponentRegistry registry;
    return registry;
}

const ClassInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second.get();
}

const ClassInfo* ComponentRegistry::Find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (const auto& [name, info] : m_byName) out.push_back(name);
    return out;
}

std::string BindFields(void* target, const std::vector<FieldInfo>& fields, const Json& values, BindContext& ctx) {
    if (!values.is_object()) return "fields: expected an object";
    // Json objects iterate in key order, not file order, so with several bad fields the
    // alphabetically first is reported. Fields bound before it keep their new values.
    for (const auto& [key, value] : values.items()) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields) {
            if (f.name == key) {
                field = &f;
                break;
            }
        }
        // An unknown key is an error, so a misspelt field name in the data does not go unnoticed.
        if (field == nullptr) return "field '" + key + "': unknown field";
        std::string err = field->bind(target, value, ctx);
        // Nested records come back through BindFields and the prefixes add up, as in "field 'a':
        // [2]: field 'b': expected an integer".
        if (!err.empty()) return "field '" + key + "': " + err;
    }
    return {};
}

std::string CheckRequiredFields(const void* target, const std::vector<FieldInfo>& fields,
                                const std::vector<std::string_view>& given) {
    for (const auto& f : fields) {
        if (f.need != FieldNeed::REQUIRED) continue;
        // Checked apart from isSet, because a field may hold a default value although the data did
        // not name it.
        if (std::find(given.begin(), given.end(), f.name) == given.end()) {
            return "field '" + f.name + "': required, not given";
        }
        // A link given as null binds without error and is caught here.
        if (f.isSet && !f.isSet(target)) return "field '" + f.name + "': required, does not resolve";
    }
    return {};
}

std::vector<std::string> UnsetRequiredFields(const void* target, const std::vector<FieldInfo>& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) {
        // Unlike CheckRequiredFields, this ignores what the data gave and collects every empty
        // field instead of stopping at the first.
        if (f.need == FieldNeed::REQUIRED && f.isSet && !f.isSet(target)) out.push_back(f.name);
    }
    return out;
}

std::string FieldCodec<bool>::Read(bool& out, const Json& v, BindContext&) {
    if (!v.is_boolean()) return "expected true or false";
    out = v.get<bool>();
    return {};
}

std::string FieldCodec<int32_t>::Read(int32_t& out, const Json& v, BindContext&) {
    // The number has to be written as an integer: 3.0 is refused although its value is whole.
    if (!v.is_number_integer()) return "expected an integer";
    const auto x = v.get<int64_t>();
    // Compared in 64 bits before narrowing; 2147483648 is refused rather than wrapped.
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) {
        return "integer out of range";
    }
    out = static_cast<int32_t>(x);
    return {};
}

std::string FieldCodec<float>::Read(float& out, const Json& v, BindContext&) {
    if (!v.is_number()) return "expected a number";
    const double d = v.get<double>();
    if (!std::isfinite(d)) return "expected a finite number";
    out = static_cast<float>(d);
    return {};
}

std::string FieldCodec<double>::Read(double& out, const Json& v, BindContext&) {
    if (!v.is_number()) return "expected a number";
    out = v.get<double>();
    return {};
}

std::string FieldCodec<std::string>::Read(std::string& out, const Json& v, BindContext&) {
    if (!v.is_string()) return "expected a string";
    out = v.get<std::string>();
    return {};
}

namespace {
template <int N, typename V>
std::string ReadVec(V& out, const Json& v) {
    // The size must match exactly, so a vec3 takes neither two nor four entries.
    if (!v.is_array() || v.size() != N) return "expected an array of " + std::to_string(N) + " numbers";
    for (int i = 0; i < N; ++i) {
        if (!v[static_cast<size_t>(i)].is_number()) return "expected an array of " + std::to_string(N) + " numbers";
        // Components are written as they are read, so an error at a later entry leaves the earlier
        // ones changed.
        out[i] = v[static_cast<size_t>(i)].template get<float>();
    }
    return {};
}
}  // namespace

std::string FieldCodec<glm::vec2>::Read(glm::vec2& out, const Json& v, BindContext&) { return ReadVec<2>(out, v); }
std::string FieldCodec<glm::vec3>::Read(glm::vec3& out, const Json& v, BindContext&) { return ReadVec<3>(out, v); }
std::string FieldCodec<glm::vec4>::Read(glm::vec4& out, const Json& v, BindContext&) { return ReadVec<4>(out, v); }

std::string FieldCodec<glm::quat>::Read(glm::quat& out, const Json& v, BindContext&) {
    glm::vec3 e;
    // Read into a local vector, so a failure leaves the target rotation untouched.
    std::string err = ReadVec<3>(e, v);
    if (!err.empty()) return err + " (Euler degrees)";
    out = EulerDegrees(e);
    return {};
}

std::string FieldCodec<const Template*>::Read(const Template*& out, const Json& v, BindContext& ctx) {
    // Null clears the link and counts as success; whether the field may be empty is decided by
    // CheckRequiredFields.
    if (v.is_null()) {
        out = nullptr;
        return {};
    }
    std::string name;
    if (v.is_string()) {
        name = v.get<std::string>();
    } else if (v.is_object() && v.contains("template") && v["template"].is_string()) {
        name = v["template"].get<std::string>();
    } else {
        return "expected a template name";
    }
    // A context without a resolver gives the same error as an unknown name.
    out = ctx.findTemplate ? ctx.findTemplate(name) : nullptr;
    if (out == nullptr) return "no template named '" + name + "'";
    return {};
}

// Shared by the object and component handle codecs. Success with out set to null means the data
// said null; a path that finds nothing is an error, so callers can tell the two apart.
std::string ReadObjectRef(SceneObject*& out, const Json& v, BindContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return {};
    }
    std::string path;
    if (v.is_object() && v.contains("ref") && v["ref"].is_string()) {
        path = v["ref"].get<std::string>();
    } else if (v.is_string()) {
        // A bare string is accepted as a path too, although the error text names only the object
        // form.
        path = v.get<std::string>();
    } else {
        return "expected a reference {\"ref\": \"path\"}";
    }
    out = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (out == nullptr) return "no object at path '" + path + "'";
    return {};
}

std::string FieldCodec<Handle<SceneObject>>::Read(Handle<SceneObject>& out, const Json& v, BindContext& ctx) {
    // Resolved into a local pointer first, so a failed lookup keeps the handle's previous value.
    SceneObject* obj = nullptr;
    std::string err = ReadObjectRef(obj, v, ctx);
    if (!err.empty()) return err;
    out = obj;
    return {};
}

}  // namespace bt
