#pragma once
// A particle emitter (simulation only; the renderer reads Particles()).
// Particles are kept in one buffer of maxParticles entries allocated when the
// system is created (or its maximum changes), so updates never allocate.
// Randomness comes from the engine's cosmetic particle stream, so emitting
// never changes a gameplay draw.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class ParticleCollisionWorld;
class Random;

enum class ParticleShape { CONE, SPHERE };
enum class ParticleSpace { LOCAL, WORLD };

// Data names: "cone", "sphere".
template <>
struct FieldCodec<ParticleShape> {
    static std::string Read(ParticleShape& out, const Json& v, BindContext&);
};
// Data names: "local", "world".
template <>
struct FieldCodec<ParticleSpace> {
    static std::string Read(ParticleSpace& out, const Json& v, BindContext&);
};

struct Particle {
    glm::vec3 position{0.0f};  // in the simulation space
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};  // current (start colour x colour over life)
    glm::vec4 startColor{1.0f};
    float size = 1.0f;  // current (start size x size over life)
    float startSize = 1.0f;
    float lifetime = 1.0f;           // seconds at birth
    float remainingLifetime = 1.0f;  // seconds left; <= 0 is dead
    // 0 at birth, 1 at death.
    float Age01() const { return lifetime > 0.0f ? 1.0f - remainingLifetime / lifetime : 1.0f; }
};

// cycles bursts of count particles from time, interval seconds apart, in
// every loop of the system.
struct ParticleBurst {
    float time = 0.0f;
    int32_t count = 0;
    int32_t cycles = 1;
    float interval = 0.0f;
    static void Reflect(Fields<ParticleBurst>& f);
};

struct ColorKey {
    float time = 0.0f;  // 0 .. 1 of the particle's life
    glm::vec4 color{1.0f};
    static void Reflect(Fields<ColorKey>& f);
};

class ParticleSystem : public Component {
public:
    static void Reflect(Fields<ParticleSystem>& f);

    // Configured.
    int32_t maxParticles = 256;
    float duration = 5.0f;  // seconds of one loop
    bool looping = true;
    bool playOnEnable = true;
    bool unscaledTime = false;
    glm::vec2 startLifetime{1.0f, 1.0f};  // seconds, (min, max)
    glm::vec2 startSpeed{5.0f, 5.0f};     // units per second, (min, max)
    glm::vec2 startSize{1.0f, 1.0f};      // (min, max)
    glm::vec4 startColor{1.0f};
    float gravityModifier = 0.0f;  // times 9.81 units/s^2 downwards
    float rateOverTime = 10.0f;    // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::CONE;
    float coneAngle = 25.0f;                  // degrees from the forward axis
    float radius = 0.0f;                      // emission radius of the cone's base or the sphere
    std::vector<glm::vec2> sizeOverLifetime;  // (life 0..1, multiplier) keys
    std::vector<ColorKey> colorOverLifetime;  // multiplies the start colour
    ParticleSpace simulationSpace = ParticleSpace::WORLD;
    bool collides = false;
    std::vector<std::string> collidesWith;  // layer names
    bool killOnCollision = true;
    float bounce = 0.0f;   // kept fraction of the speed on a hit that does not kill
    std::string material;  // for the renderer

    ParticleSystem();
    ~ParticleSystem() override;

    // Starts emitting from the start of a loop; a playing system goes on.
    void Play();
    // Stops emitting; live particles finish their lives unless cleared.
    void Stop(bool clear = false);
    void Clear();
    // Emits count particles now.
    void Emit(int count);
    // Between Play and Stop, and after a one-shot's emission until its last
    // particle has died.
    bool IsPlaying() const { return m_playing; }
    bool IsEmitting() const { return m_emitting; }
    bool IsAlive() const { return m_playing || m_count > 0; }
    // Seconds into the current loop.
    float Time() const { return m_time; }

    size_t ParticleCount() const { return m_count; }
    int32_t MaxParticles() const { return static_cast<int32_t>(m_buffer.size()); }
    // Reallocates the buffer (not for every frame); keeps the first particles.
    void SetMaxParticles(int32_t count);
    // Copies live particles into out; returns how many were written.
    size_t GetParticles(std::span<Particle> out) const;
    // Replaces the live particles (at most MaxParticles; dead ones dropped).
    void SetParticles(std::span<const Particle> particles);
    // The live particles, for drawing.
    std::span<const Particle> Particles() const { return {m_buffer.data(), m_count}; }
    const Particle* BufferData() const { return m_buffer.data(); }
    size_t BufferCapacity() const { return m_buffer.capacity(); }

    bool IsWorldSpace() const { return simulationSpace == ParticleSpace::WORLD; }
    // Simulation space to world (identity for world space).
    glm::mat4 SimulationToWorld() const;

    uint32_t CollisionMask() const { return m_mask; }
    void SetCollisionMask(uint32_t mask) { m_mask = mask; }

    // One step; hits found are appended to hits (up to its capacity) for
    // delivery after every system has stepped.
    struct Hit {
        ParticleSystem* emitter = nullptr;
        SceneObject* object = nullptr;
    };
    void Simulate(float deltaTime, const ParticleCollisionWorld* world, std::vector<Hit>& hits);

    // Every enabled particle system, for the simulation and the renderer.
    static std::span<ParticleSystem* const> All();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    void EmitOne(Random& rng, const glm::mat4& toWorld, const glm::quat& rotation);
    void ApplyLife(Particle& p) const;
    void Unregister();
    Random& Rng() const;

    std::vector<Particle> m_buffer;
    size_t m_count = 0;
    float m_time = 0.0f;
    float m_emitCarry = 0.0f;
    bool m_playing = false;
    bool m_emitting = false;
    bool m_registered = false;
    uint32_t m_mask = 0xFFFFFFFFu;
};

}  // namespace bt
