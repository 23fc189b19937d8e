#pragma once
// Resources loaded by name ("AudioSO", "WeaponPrefab/pistol", a clip name).
// Game code registers a loader for a name or a name prefix; a resource is
// made on first use and kept for the rest of the run.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace bt {

class Resources {
public:
    using Loader = std::function<std::shared_ptr<void>(std::string_view name)>;

    // An exact name.
    template <typename T>
    void Register(std::string name, std::function<std::shared_ptr<T>()> make) {
        m_exact[Key(typeid(T), name)] = [make](std::string_view) { return ToVoid(make()); };
    }
    // Every name that starts with prefix ("WeaponPrefab/").
    template <typename T>
    void RegisterPrefix(std::string prefix, std::function<std::shared_ptr<T>(std::string_view rest)> make) {
        m_prefix[Key(typeid(T), prefix)] = [make, n = prefix.size()](std::string_view name) {
            return ToVoid(make(name.substr(n)));
        };
    }
    // Adds a ready resource.
    template <typename T>
    void Add(std::string name, std::shared_ptr<T> value) {
        m_cache[Key(typeid(T), name)] = ToVoid(std::move(value));
    }

    template <typename T>
    std::shared_ptr<T> Load(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAny(typeid(T), name));
    }
    std::shared_ptr<void> LoadAny(std::type_index type, std::string_view name);

private:
    template <typename T>
    static std::shared_ptr<void> ToVoid(std::shared_ptr<T> p) {
        return std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(std::move(p)));
    }
    static std::string Key(std::type_index type, std::string_view name) {
        return std::string(type.name()) + "|" + std::string(name);
    }
    std::map<std::string, Loader> m_exact;
    std::map<std::string, Loader> m_prefix;
    std::map<std::string, std::shared_ptr<void>> m_cache;
};

}  // namespace bt
