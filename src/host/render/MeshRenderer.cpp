/*
 * Tracks enabled renderers in one shared list, where m_listIndex is each one's own position, or -1
 * when it is not listed. Changing the mesh resets the cached id so that it gets resolved again.
 */
#include "host/render/MeshRenderer.h"

namespace bt {

std::vector<MeshRenderer*>& MeshRenderer::List() {
    static std::vector<MeshRenderer*> list;
    return list;
}

const std::vector<MeshRenderer*>& MeshRenderer::Enabled() { return List(); }

MeshRenderer::~MeshRenderer() { Unlist(); }

void MeshRenderer::SetMeshName(std::string name) {
    m_mesh = std::move(name);
    cachedMeshId = -1;
}

void MeshRenderer::SetCustomMesh(std::shared_ptr<const mesh::Mesh> m) {
    m_custom = std::move(m);
    cachedMeshId = -1;
}

void MeshRenderer::OnEnable() {
    if (m_listIndex >= 0) return;
    auto& l = List();
    m_listIndex = static_cast<int32_t>(l.size());
    l.push_back(this);
}

void MeshRenderer::OnDisable() { Unlist(); }

// Swap-remove: enabling and disabling pooled objects costs O(1).
void MeshRenderer::Unlist() {
    if (m_listIndex < 0) return;
    auto& l = List();
    const auto i = static_cast<size_t>(m_listIndex);
    // Removing A from [A, B, C] gives [C, B] with C at index 0. For the last element this assigns
    // to itself, so its own index must be reset to -1 last.
    l[i] = l.back();
    l[i]->m_listIndex = m_listIndex;
    l.pop_back();
    m_listIndex = -1;
}

}  // namespace bt
