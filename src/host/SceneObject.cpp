/*
 * Attaches components to an object and caches whether it is active in the hierarchy, passing both
 * kinds of change on to the scene.
 */
#include "host/SceneObject.h"

#include "host/Reflection.h"
#include "host/Scene.h"

namespace bt {

SceneObject::SceneObject(Scene* scene, std::string name)
    : m_scene(scene), m_name(std::move(name)), m_transform(this) {}

SceneObject::~SceneObject() = default;

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component, std::string typeName) {
    Component* c = component.get();
    c->m_owner = this;
    // An unregistered class falls back to its raw typeid name.
    if (typeName.empty()) {
        const ClassInfo* info = ComponentRegistry::Global().Find(std::type_index(typeid(*c)));
        typeName = info != nullptr ? info->name : std::string(typeid(*c).name());
    }
    c->m_typeName = std::move(typeName);
    m_components.push_back(std::move(component));
    ++m_componentsVersion;
    m_scene->OnComponentAttached(c);
    return c;
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_destroyed) return;
    m_activeSelf = active;
    RefreshActiveInHierarchy();
}

void SceneObject::OnParentChanged() { RefreshActiveInHierarchy(); }

void SceneObject::RefreshActiveInHierarchy() {
    const Transform* parent = m_transform.Parent();
    const bool now = m_activeSelf && (parent == nullptr || parent->Owner()->ActiveInHierarchy());
    // An unchanged result cannot alter any child's state, so the walk stops here.
    if (now == m_activeInHierarchy) return;
    // Stored before the calls below, because each child's refresh reads it from its parent.
    m_activeInHierarchy = now;
    // The object's own components first, then its children.
    m_scene->OnActiveChanged(this, now);
    // Indexed with a fresh size each turn, as an iterator might not survive callbacks that change
    // the child list.
    for (size_t i = 0; i < m_transform.Children().size(); ++i) {
        m_transform.Children()[i]->Owner()->RefreshActiveInHierarchy();
    }
}

}  // namespace bt
