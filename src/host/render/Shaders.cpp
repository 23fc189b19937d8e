#include "host/render/Shaders.h"

namespace bt::render::shaders {

// Instanced scene geometry: per-vertex position, normal and colour; per
// instance the model matrix, a tint (alpha fades the object) and a glow
// (colour mixed over the lit result by its alpha).
//
// Every triangle of a mesh is flat: its three corners share one normal and
// one colour. So everything but the shadow is the same over the triangle and
// is worked out here, once per corner, and handed on flat (not
// interpolated): the albedo in linear light times the hemispherical ambient,
// and the albedo times the sun. The fragment stage is left with the shadow
// lookups and the display transform. Fog follows the distance per corner,
// which over the long fog ramp is not told apart from per pixel.
//
// Small meshes (characters' parts, projectiles, props; uVertexLit = 1) are
// lit wholly per corner, shadow lookup included: at their size on screen a
// shadow edge across one is not seen, while their many small triangles
// would each pay for the per-pixel lookups at their edges.
const char* const SCENE_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in vec4 aGlow;
uniform mat4 uViewProj;
uniform mat4 uShadowViewProj;
uniform vec3 uLightDir;
uniform float uNormalOffset;
uniform vec3 uLightColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uCameraPos;
uniform vec3 uFog;
uniform float uGamma;
uniform int uVertexLit;
uniform int uShadowTaps;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFogColor;
uniform float uSaturation;
flat out vec4 vAmbient;  // rgb: albedo x ambient, a: opacity
flat out vec3 vSun;      // albedo x sunlight, zero on faces turned away
flat out vec4 vGlow;
out vec4 vShadowFog;     // xyz: place in the shadow map, w: fog amount;
                         // lit per corner: xyz the finished colour
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // Inverse transpose of a rotation-and-scale matrix, without an inverse.
    vec3 invScale2 = vec3(1.0 / max(dot(m[0], m[0]), 1e-8),
                          1.0 / max(dot(m[1], m[1]), 1e-8),
                          1.0 / max(dot(m[2], m[2]), 1e-8));
    vec3 n = normalize(m * (aNormal * invScale2));
    vec4 color = aColor * aTint;
    vec3 albedo = uGamma > 0.5 ? pow(color.rgb, vec3(2.2)) : color.rgb;
    float ndl = max(dot(n, -uLightDir), 0.0);
    // Hemispherical ambient: sky from above, bounce from the ground below.
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    vAmbient = vec4(albedo * ambient, color.a);
    vSun = albedo * uLightColor * ndl;
    vGlow = aGlow;
    // Normal offset against shadow acne, larger where the light grazes.
    float grazing = 1.0 - clamp(ndl, 0.0, 1.0);
    vec4 s = uShadowViewProj * vec4(world.xyz + n * uNormalOffset * (0.5 + grazing), 1.0);
    float d = distance(world.xyz, uCameraPos);
    float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) * uFog.z;
    vec3 p = s.xyz * 0.5 + 0.5;
    vShadowFog = vec4(p, fog);
    if (uVertexLit == 1) {
        float lit = 1.0;
        if (uShadowTaps > 0 && ndl > 0.0 && p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            lit = texture(uShadowMap, p);
        }
        vec3 c = mix(vAmbient.rgb + vSun * lit, uFogColor, fog);
        c = uGamma > 0.5 ? pow(c, vec3(1.0 / 2.2)) : c;
        float grey = dot(c, vec3(0.299, 0.587, 0.114));
        c = clamp(mix(vec3(grey), c, uSaturation), 0.0, 1.0);
        c = mix(c, clamp(aGlow.rgb, 0.0, 1.0), clamp(aGlow.a, 0.0, 1.0));
        vShadowFog = vec4(c, 0.0);
    }
    gl_Position = uViewProj * world;
}
)";

// uShadowTaps: 4 bilinear comparisons (a smooth 4x4 texel kernel), 1 (a
// 2x2 kernel, for weak machines) or 0 (no shadow map: all lit).
const char* const SCENE_FRAGMENT = R"(
flat in vec4 vAmbient;
flat in vec3 vSun;
flat in vec4 vGlow;
in vec4 vShadowFog;
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;
uniform vec2 uShadowTexel;
uniform vec3 uFogColor;
uniform float uSaturation;
uniform float uGamma;
uniform int uVertexLit;
layout(location = 0) out vec4 oColor;

vec3 ToDisplay(vec3 c) { return uGamma > 0.5 ? pow(c, vec3(1.0 / 2.2)) : c; }

float Shadow(vec3 p) {
    if (uShadowTaps == 0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    if (uShadowTaps == 1) return texture(uShadowMap, p);
    vec2 o = uShadowTexel;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z));
    return s * 0.25;
}

void main() {
    if (uVertexLit == 1) {
        oColor = vec4(vShadowFog.rgb, vAmbient.a);
        return;
    }
    vec3 c = vAmbient.rgb;
    // Faces turned from the sun need no lookup.
    if (vSun.r + vSun.g + vSun.b > 0.0) c += vSun * Shadow(vShadowFog.xyz);
    c = mix(c, uFogColor, vShadowFog.w);
    c = ToDisplay(c);
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    c = clamp(mix(vec3(grey), c, uSaturation), 0.0, 1.0);
    // The glow ignores light, shadow and fog; the alpha stays the tint's.
    c = mix(c, clamp(vGlow.rgb, 0.0, 1.0), clamp(vGlow.a, 0.0, 1.0));
    oColor = vec4(c, vAmbient.a);
}
)";

// Small vertex-lit meshes batched on the CPU (see SmallMeshBatcher): the
// corners come in world space, already lit but for the sun's shadow, with
// the fog folded in. Only corners facing the sun look the shadow up.
const char* const BATCH_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aShadowPoint;
layout(location = 2) in vec4 aAmbient;
layout(location = 3) in vec3 aSun;
layout(location = 4) in vec4 aGlow;
uniform mat4 uViewProj;
uniform mat4 uShadowViewProj;
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;
uniform float uSaturation;
uniform float uGamma;
out vec4 vColor;
void main() {
    float lit = 1.0;
    if (uShadowTaps > 0 && aSun.r + aSun.g + aSun.b > 0.0) {
        vec3 p = (uShadowViewProj * vec4(aShadowPoint, 1.0)).xyz * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) lit = texture(uShadowMap, p);
    }
    vec3 c = aAmbient.rgb + aSun * lit;
    c = uGamma > 0.5 ? pow(c, vec3(1.0 / 2.2)) : c;
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    c = clamp(mix(vec3(grey), c, uSaturation), 0.0, 1.0);
    vColor = vec4(mix(c, aGlow.rgb, aGlow.a), aAmbient.a);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const BATCH_FRAGMENT = R"(
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() { oColor = vColor; }
)";

const char* const SHADOW_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uShadowViewProj;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uShadowViewProj * (model * vec4(aPosition, 1.0));
}
)";

const char* const SHADOW_FRAGMENT = R"(
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Particles (soft discs) and line strips (ribbons), expanded on the CPU.
// aShape.xy runs over [-1, 1] across the shape; aShape.z is 0 for a disc and
// 1 for a ribbon.
const char* const EFFECTS_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aShape;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vShape;
void main() {
    vColor = aColor;
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const EFFECTS_FRAGMENT = R"(
in vec4 vColor;
in vec3 vShape;
layout(location = 0) out vec4 oColor;
void main() {
    float a;
    if (vShape.z < 0.5) {
        float r2 = dot(vShape.xy, vShape.xy);
        if (r2 > 1.0) discard;
        a = (1.0 - r2) * (1.0 - r2 * 0.5);
    } else {
        a = 1.0 - smoothstep(0.55, 1.0, abs(vShape.y));
    }
    oColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// UI: pixels with the origin at the top left. aRect holds the fragment's
// place relative to the rectangle's centre (xy) and the half size (zw);
// aParams the corner radius and the mode: 0 plain, 1 text, 2 sprite.
const char* const UI_VERTEX = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRect;
layout(location = 4) in vec2 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vRect;
out vec2 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vRect = aRect;
    vParams = aParams;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const UI_FRAGMENT = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vRect;
in vec2 vParams;
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 c = vColor;
    if (vParams.y > 0.5 && vParams.y < 1.5) {
        c.a *= texture(uAtlas, vUv).r;
    } else {
        if (vParams.y > 1.5) c *= texture(uSprite, vUv);
        float r = min(vParams.x, min(vRect.z, vRect.w));
        vec2 q = abs(vRect.xy) - vRect.zw + vec2(r);
        float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    oColor = c;
}
)";

const char* const VIGNETTE_VERTEX = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const VIGNETTE_FRAGMENT = R"(
in vec2 vUv;
uniform float uStrength;
uniform float uAspect;
layout(location = 0) out vec4 oColor;
void main() {
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    float v = smoothstep(0.35, 1.05, length(d) * 1.25);
    oColor = vec4(vec3(1.0 - uStrength * v), 1.0);
}
)";

}  // namespace bt::render::shaders
