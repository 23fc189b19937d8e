#pragma once
namespace bt {
// Registers the camera rig's components so data files can name them.
void RegisterCameraComponents();
}  // namespace bt
