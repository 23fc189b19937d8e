#pragma once
// GLSL sources shared by desktop and ES builds (no version line; see
// GlProgram). Only features both GLSL 3.30 core and GLSL ES 3.00 have.

namespace bt::render::shaders {

extern const char* const SCENE_VERTEX;
extern const char* const SCENE_FRAGMENT;
extern const char* const BATCH_VERTEX;
extern const char* const BATCH_FRAGMENT;
extern const char* const SHADOW_VERTEX;
extern const char* const SHADOW_FRAGMENT;
extern const char* const EFFECTS_VERTEX;
extern const char* const EFFECTS_FRAGMENT;
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;
extern const char* const VIGNETTE_VERTEX;
extern const char* const VIGNETTE_FRAGMENT;

}  // namespace bt::render::shaders
