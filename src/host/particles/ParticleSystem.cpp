/*
 * Steps one emitter's particles in a preallocated buffer whose first m_count entries are the live
 * ones. Simulate first ages, moves and collides those and closes the gaps left by the dead, then
 * advances the loop clock and appends new particles. Play resets that clock and the fractional
 * emission carry, while Emit adds particles without touching either. OnCreate must run first to
 * size the buffer and build the collision mask, and enabling puts the system in the list that All
 * returns.
 */
#include "host/particles/ParticleSystem.h"

#include "host/particles/LiveList.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "host/Engine.h"
#include "host/Layers.h"
#include "host/Log.h"
#include "host/Random.h"
#include "host/Scene.h"
#include "host/SceneObject.h"
#include "host/particles/ParticleCollisionWorld.h"

namespace bt {

namespace {

constexpr int32_t MAX_PARTICLES_LIMIT = 100000;
constexpr float GRAVITY = 9.81f;
constexpr int MAX_BURST_CYCLES = 1000;

// Piecewise linear lookup over keys in ascending x, held at the end values outside their range. No
// keys gives 1, a neutral multiplier. With keys (0,1), (0.5,3), (1,0), t = 0.75 lies halfway
// through the last segment and gives 1.5.
float Curve(const std::vector<glm::vec2>& keys, float t) {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or past t closes the segment, so two keys sharing a time make a step: t
        // on it takes the earlier key, and anything later starts from the second.
        if (t <= keys[i].x) {
            const float span = keys[i].x - keys[i - 1].x;
            const float u = span > 0.0f ? (t - keys[i - 1].x) / span : 1.0f;
            return glm::mix(keys[i - 1].y, keys[i].y, u);
        }
    }
    return keys.back().y;
}

// Same lookup as Curve, blending all four channels; no keys gives opaque white, which leaves the
// start colour as it is.
glm::vec4 Gradient(const std::vector<ColorKey>& keys, float t) {
    if (keys.empty()) return glm::vec4(1.0f);
    if (t <= keys.front().time) return keys.front().color;
    if (t >= keys.back().time) return keys.back().color;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float u = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
            return glm::mix(keys[i - 1].color, keys[i].color, u);
        }
    }
    return keys.back().color;
}

// Number of burst shots of b due in [from, to) of a loop.
int BurstShots(const ParticleBurst& b, float from, float to) {
    int shots = 0;
    // The cap bounds the loop below whatever cycles holds.
    const int cycles = std::clamp(b.cycles, 1, MAX_BURST_CYCLES);
    for (int k = 0; k < cycles; ++k) {
        const float t = b.time + static_cast<float>(k) * b.interval;
        // The window is half open, so a shot on the edge between two steps counts once. Time 0.5,
        // interval 0.5 and 3 cycles are due at 0.5, 1.0 and 1.5; the window [1.0, 1.5) holds just
        // one.
        if (t >= to) break;
        if (t >= from) ++shots;
        // Without a positive interval later cycles would not move forward in time, so the burst
        // fires once.
        if (b.interval <= 0.0f) break;
    }
    return shots;
}

}  // namespace

// The result is an error text, empty on success; an unknown name leaves out unchanged.
std::string FieldCodec<ParticleShape>::Read(ParticleShape& out, const Json& v, BindContext&) {
    if (v == "cone")
        out = ParticleShape::CONE;
    else if (v == "sphere")
        out = ParticleShape::SPHERE;
    else
        return "expected \"cone\" or \"sphere\"";
    return {};
}

std::string FieldCodec<ParticleSpace>::Read(ParticleSpace& out, const Json& v, BindContext&) {
    if (v == "local")
        out = ParticleSpace::LOCAL;
    else if (v == "world")
        out = ParticleSpace::WORLD;
    else
        return "expected \"local\" or \"world\"";
    return {};
}

void ParticleBurst::Reflect(Fields<ParticleBurst>& f) {
    f.Field("time", &ParticleBurst::time)
        .Field("count", &ParticleBurst::count)
        .Field("cycles", &ParticleBurst::cycles)
        .Field("interval", &ParticleBurst::interval);
}

void ColorKey::Reflect(Fields<ColorKey>& f) {
    f.Field("time", &ColorKey::time).Field("color", &ColorKey::color);
}

// Binds the configured members but no run state. Writing maxParticles this way does not resize the
// buffer; Simulate, Emit and SetParticles catch up with it.
void ParticleSystem::Reflect(Fields<ParticleSystem>& f) {
    f.Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnEnable", &ParticleSystem::playOnEnable)
        .Field("unscaledTime", &ParticleSystem::unscaledTime)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("coneAngle", &ParticleSystem::coneAngle)
        .Field("radius", &ParticleSystem::radius)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("collides", &ParticleSystem::collides)
        .Field("collidesWith", &ParticleSystem::collidesWith)
        .Field("killOnCollision", &ParticleSystem::killOnCollision)
        .Field("bounce", &ParticleSystem::bounce)
        .Field("material", &ParticleSystem::material);
    f.Operation("Play", &ParticleSystem::Play);
    f.Operation("Stop", &ParticleSystem::Stop);
    f.Operation("Clear", &ParticleSystem::Clear);
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    Unregister();
}

std::span<ParticleSystem* const> ParticleSystem::All() {
    return LiveList<ParticleSystem>::All();
}

// Reached from OnDisable, OnDestroyed and the destructor, so it can run more than once for one
// system.
void ParticleSystem::Unregister() {
    LiveList<ParticleSystem>::Remove(this, m_registered);
}

void ParticleSystem::OnCreate() {
    SetMaxParticles(maxParticles);
    // No names leaves the mask as it was, by default every layer. If names are given but all are
    // unknown, the mask becomes 0. Layers 3 and 5 give 8 + 32 = 40.
    if (!collidesWith.empty()) {
        uint32_t mask = 0;
        for (const std::string& name : collidesWith) {
            const int layer = Layers::NameToLayer(name);
            if (layer < 0) {
                Log::Warning("particle system on '" + Owner()->Name() + "': unknown layer '" + name + "'");
                continue;
            }
            mask |= 1u << layer;
        }
        m_mask = mask;
    }
}

void ParticleSystem::OnEnable() {
    LiveList<ParticleSystem>::Add(this, m_registered);
    if (playOnEnable) {
        Clear();
        // Disabling keeps both play flags, and Play returns early while they are set, so the flag
        // is dropped to force a restart from time 0.
        m_playing = false;
        Play();
    }
}

void ParticleSystem::OnDisable() {
    Unregister();
}

void ParticleSystem::OnDestroyed() {
    Unregister();
}

Random& ParticleSystem::Rng() const {
    // Particles are cosmetic: their draws never move the gameplay stream.
    return GetScene().GetEngine().CosmeticRng(CosmeticStream::PARTICLES);
}

void ParticleSystem::SetMaxParticles(int32_t count) {
    count = std::clamp(count, 1, MAX_PARTICLES_LIMIT);
    // The clamped value is written back so that the size checks in the other methods then find
    // field and buffer equal.
    maxParticles = count;
    if (m_buffer.size() == static_cast<size_t>(count)) return;
    std::vector<Particle> next(static_cast<size_t>(count));
    // Shrinking drops the tail: 150 live particles cut to a maximum of 100 leave the first 100.
    m_count = std::min(m_count, next.size());
    std::copy_n(m_buffer.begin(), m_count, next.begin());
    m_buffer = std::move(next);
}

void ParticleSystem::Play() {
    // A one-shot that is only waiting for its last particles has m_emitting false, so it passes
    // this test and starts again with those particles still alive.
    if (m_playing && m_emitting) return;
    m_playing = true;
    m_emitting = true;
    m_time = 0.0f;
    m_emitCarry = 0.0f;
}

void ParticleSystem::Stop(bool clear) {
    // Simulate does not look at m_playing, so remaining particles keep moving and ageing.
    m_playing = false;
    m_emitting = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    m_count = 0;
}

glm::mat4 ParticleSystem::SimulationToWorld() const {
    return IsWorldSpace() ? glm::mat4(1.0f) : GetTransform().LocalToWorld();
}

size_t ParticleSystem::GetParticles(std::span<Particle> out) const {
    const size_t n = std::min(out.size(), m_count);
    std::copy_n(m_buffer.begin(), n, out.begin());
    return n;
}

void ParticleSystem::SetParticles(std::span<const Particle> particles) {
    if (static_cast<size_t>(maxParticles) != m_buffer.size()) SetMaxParticles(maxParticles);
    m_count = 0;
    for (const Particle& p : particles) {
        if (m_count == m_buffer.size()) break;
        if (p.remainingLifetime <= 0.0f) continue;
        // Size and colour stay as given until the next Simulate step recomputes them.
        m_buffer[m_count++] = p;
    }
}

void ParticleSystem::ApplyLife(Particle& p) const {
    const float age = p.Age01();
    p.size = p.startSize * Curve(sizeOverLifetime, age);
    p.color = p.startColor * Gradient(colorOverLifetime, age);
}

void ParticleSystem::EmitOne(Random& rng, const glm::mat4& toWorld, const glm::quat& rotation) {
    // A full buffer drops the new particle rather than replacing an old one.
    if (m_count >= m_buffer.size()) return;
    glm::vec3 dir;
    glm::vec3 pos;
    if (shape == ParticleShape::SPHERE) {
        dir = rng.InsideUnitSphere();
        const float len = glm::length(dir);
        // A vector this short has no usable direction, so up stands in. Particles start on the
        // sphere's surface and head outwards.
        dir = len > 1e-6f ? dir / len : glm::vec3(0, 1, 0);
        pos = dir * radius;
    } else {
        const glm::vec3 s = rng.InsideUnitSphere();
        const glm::vec2 disk(s.x, s.y);
        // One disk point sets both offset and tilt, so particles nearer the rim lean further out
        // from +z. At 45 degrees, disk point (0.5, 0) gives direction (0.5, 0, 1), about 27
        // degrees. The clamp keeps the tangent finite.
        const float spread = std::tan(glm::radians(std::clamp(coneAngle, 0.0f, 89.0f)));
        dir = glm::normalize(glm::vec3(disk * spread, 1.0f));
        pos = glm::vec3(disk * radius, 0.0f);
    }
    Particle& p = m_buffer[m_count++];
    const float speedValue = rng.Range(startSpeed.x, startSpeed.y);
    if (IsWorldSpace()) {
        p.position = glm::vec3(toWorld * glm::vec4(pos, 1.0f));
        // Only the rotation is applied, so the object's scale moves the start position but not the
        // speed.
        p.velocity = rotation * dir * speedValue;
    } else {
        p.position = pos;
        p.velocity = dir * speedValue;
    }
    // The floor keeps the division in Age01 meaningful.
    p.lifetime = std::max(1e-4f, rng.Range(startLifetime.x, startLifetime.y));
    p.remainingLifetime = p.lifetime;
    p.startSize = rng.Range(startSize.x, startSize.y);
    p.startColor = startColor;
    ApplyLife(p);
}

void ParticleSystem::Emit(int count) {
    if (static_cast<size_t>(maxParticles) != m_buffer.size()) SetMaxParticles(maxParticles);
    Random& rng = Rng();
    const Transform& t = GetTransform();
    const glm::mat4 toWorld = t.LocalToWorld();
    const glm::quat rotation = t.Rotation();
    for (int i = 0; i < count; ++i) EmitOne(rng, toWorld, rotation);
}

void ParticleSystem::Simulate(float dt, const ParticleCollisionWorld* world, std::vector<Hit>& hits) {
    if (dt <= 0.0f) return;
    // A negative maxParticles converts to a huge size, differs from the buffer's and is clamped to
    // 1.
    if (static_cast<size_t>(maxParticles) != m_buffer.size()) SetMaxParticles(maxParticles);
    const Transform& t = GetTransform();
    const glm::mat4 toWorld = t.LocalToWorld();
    const glm::quat rotation = t.Rotation();

    // Age, move and collide the live particles, keeping their order.
    glm::vec3 gravity(0.0f, -GRAVITY * gravityModifier, 0.0f);
    // Local particles need gravity in the emitter's axes to fall along world down.
    if (!IsWorldSpace()) gravity = glm::inverse(rotation) * gravity;
    const bool testHits = collides && world != nullptr;
    size_t kept = 0;
    for (size_t i = 0; i < m_count; ++i) {
        Particle p = m_buffer[i];
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0.0f) continue;
        const glm::vec3 from = p.position;
        // Velocity is updated before position: from rest, 0.1 s at full gravity gives -0.981 and a
        // move of -0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        if (testHits) {
            const glm::vec3 a = IsWorldSpace() ? from : glm::vec3(toWorld * glm::vec4(from, 1.0f));
            const glm::vec3 b =
                IsWorldSpace() ? p.position : glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
            ParticleRayHit hit;
            if (a != b && world->Raycast(a, b, m_mask, hit) && hit.object != nullptr) {
                // One report per emitter and object per step.
                bool known = false;
                for (const Hit& h : hits) known = known || (h.emitter == this && h.object == hit.object);
                // The list never grows past its reserved capacity. A report that does not fit is
                // dropped, yet the particle still dies or bounces.
                if (!known && hits.size() < hits.capacity()) hits.push_back(Hit{this, hit.object});
                if (killOnCollision) continue;
                const glm::vec3 n = IsWorldSpace() ? hit.normal : glm::inverse(rotation) * hit.normal;
                p.position = IsWorldSpace() ? hit.point
                                            : glm::vec3(glm::inverse(toWorld) * glm::vec4(hit.point, 1.0f));
                // Velocity (3, -4, 0) on an upward normal with bounce 0.5 becomes (1.5, 2, 0).
                p.velocity = glm::reflect(p.velocity, n) * bounce;
            }
        }
        ApplyLife(p);
        // kept never passes i, so no unread particle is overwritten.
        m_buffer[kept++] = p;
    }
    m_count = kept;

    // Emission over the loop.
    if (m_emitting) {
        Random& rng = Rng();
        // A zero loop length would make every step 0 and the loop below endless.
        const float loopLength = std::max(duration, 1e-3f);
        float remaining = dt;
        while (remaining > 0.0f && m_emitting) {
            // Steps split at the loop's end: with duration 5, time 4.9 and dt 0.3, the windows are
            // 4.9 to 5 and 0 to 0.2.
            const float step = std::min(remaining, loopLength - m_time);
            const float from = m_time;
            const float to = m_time + step;
            m_emitCarry += rateOverTime * step;
            int count = static_cast<int>(std::floor(m_emitCarry));
            // Fractions carry over: 0.6 particles a step emits 0, then 1 with 0.2 left.
            m_emitCarry -= static_cast<float>(count);
            for (const ParticleBurst& b : bursts) count += BurstShots(b, from, to) * std::max(0, b.count);
            for (int i = 0; i < count; ++i) EmitOne(rng, toWorld, rotation);
            m_time = to;
            remaining -= step;
            if (m_time >= loopLength) {
                if (looping) {
                    m_time = 0.0f;
                } else {
                    m_time = loopLength;
                    m_emitting = false;
                }
            }
        }
    }
    // Ends a one-shot once emission is over and its last particle has died.
    if (m_playing && !m_emitting && m_count == 0) m_playing = false;
}

}  // namespace bt
