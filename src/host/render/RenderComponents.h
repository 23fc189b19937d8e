#pragma once
// Registers the render component classes (Camera, MeshRenderer, Light) so
// scene and template data can name them.

namespace bt {
void RegisterRenderComponents();
}
