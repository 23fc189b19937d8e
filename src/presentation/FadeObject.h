#pragma once
// One object a fader has found in the way: faded, or fading back.

#include "host/Handle.h"
#include "host/SceneObject.h"
#include "host/render/MeshRenderer.h"
#include "presentation/FadeObjectOptions.h"

namespace bt {

struct FadeObject {
    Handle<SceneObject> Object;
    Handle<FadeObjectOptions> Options;  // empty when the object has none
    Handle<MeshRenderer> Renderer;      // the object's renderer, looked up once when found
    float TransparencyLevel = 1.0f;     // current opacity
};

}  // namespace bt
