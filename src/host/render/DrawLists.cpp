/*
 * Holds two process-wide lists of pointers, one per kind of draw list, and gives them out by const
 * reference. Null and duplicate registrations are ignored, and removing an entry keeps the order
 * of the rest.
 */
#include "host/render/DrawLists.h"

#include <algorithm>

namespace bt {

namespace {
std::vector<const UiDrawList*>& UiLists() {
    // Built on first use, so a list registered during static initialisation finds it ready.
    static std::vector<const UiDrawList*> lists;
    return lists;
}
std::vector<const ParticleDrawList*>& ParticleLists() {
    static std::vector<const ParticleDrawList*> lists;
    return lists;
}
template <typename T>
void AddOnce(std::vector<const T*>& v, const T* p) {
    if (p != nullptr && std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
}  // namespace

void DrawLists::AddUi(const UiDrawList* list) { AddOnce(UiLists(), list); }
void DrawLists::RemoveUi(const UiDrawList* list) { std::erase(UiLists(), list); }
void DrawLists::AddParticles(const ParticleDrawList* list) { AddOnce(ParticleLists(), list); }
void DrawLists::RemoveParticles(const ParticleDrawList* list) { std::erase(ParticleLists(), list); }
const std::vector<const UiDrawList*>& DrawLists::Ui() { return UiLists(); }
const std::vector<const ParticleDrawList*>& DrawLists::Particles() { return ParticleLists(); }

}  // namespace bt
