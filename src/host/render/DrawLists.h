#pragma once
// Where the renderer finds what other systems draw: the UI's draw lists
// (screen space, drawn on top in registration order) and the particle lists
// (world space, drawn after the scene). Producers register their lists once
// and keep them alive until they remove them; the renderer only reads.

#include <vector>

#include "host/render/ParticleDrawList.h"
#include "host/ui/UiDrawList.h"

namespace bt {

class DrawLists {
public:
    static void AddUi(const UiDrawList* list);
    static void RemoveUi(const UiDrawList* list);
    static void AddParticles(const ParticleDrawList* list);
    static void RemoveParticles(const ParticleDrawList* list);

    static const std::vector<const UiDrawList*>& Ui();
    static const std::vector<const ParticleDrawList*>& Particles();
};

}  // namespace bt
