/*
 * Answers a load from the cache if it can, otherwise runs an exact-name loader or else a prefix
 * loader, and caches the result.
 */
#include "host/Resources.h"

namespace bt {

std::shared_ptr<void> Resources::LoadAny(std::type_index type, std::string_view name) {
    const std::string key = Key(type, name);
    if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
    std::shared_ptr<void> made;
    if (auto it = m_exact.find(key); it != m_exact.end()) {
        made = it->second(name);
    } else {
        const std::string typePart = std::string(type.name()) + "|";
        // The map is sorted, so of two matching prefixes the shorter wins: "A/" is tried before
        // "A/b/".
        for (const auto& [k, loader] : m_prefix) {
            if (k.compare(0, typePart.size(), typePart) != 0) continue;
            const std::string_view prefix = std::string_view(k).substr(typePart.size());
            if (name.substr(0, prefix.size()) == prefix) {
                made = loader(name);
                break;
            }
        }
    }
    // A null result is not cached, so the next load of that name runs the loader again.
    if (made) m_cache[key] = made;
    return made;
}

}  // namespace bt
