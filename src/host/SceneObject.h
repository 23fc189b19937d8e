#pragma once
// A scene object: a name, a tag, a layer, an active flag, a transform and the
// components it owns.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/Transform.h"

namespace bt {

class Scene;

class SceneObject : public Object {
public:
    SceneObject(Scene* scene, std::string name);
    ~SceneObject() override;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    uint64_t Id() const { return m_id; }

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    Scene& GetScene() const { return *m_scene; }

    bool ActiveSelf() const { return m_activeSelf; }
    // Active and every parent active.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    bool Persistent() const { return m_persistent; }
    bool IsDestroyed() const { return m_destroyed; }

    // Adds a component. It is created (and enabled) at once when the object
    // is active in the hierarchy, otherwise on its first activation.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c), "");
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component, std::string typeName);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : m_components) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
    }
    // Depth first, this object first; inactive objects only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : m_transform.Children()) {
            if (T* t = child->Owner()->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        GetComponents<T>(out);
        for (Transform* child : m_transform.Children()) {
            child->Owner()->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &m_transform; t != nullptr; t = t->Parent()) {
            if (T* c = t->Owner()->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
    // Changes whenever a component is attached or removed.
    uint32_t ComponentsVersion() const { return m_componentsVersion; }

    // Called by Transform when the parent changes: refreshes active states.
    void OnParentChanged();

private:
    friend class Scene;
    void RefreshActiveInHierarchy();

    Scene* m_scene;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    uint64_t m_id = 0;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    uint32_t m_componentsVersion = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_persistent = false;
    bool m_destroyed = false;
};

template <typename T>
T* Component::GetComponent() const {
    return m_owner->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_owner->GetComponentInChildren<T>(includeInactive);
}

}  // namespace bt
