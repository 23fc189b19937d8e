#pragma once
// Points left along an object's path, each living `time` seconds. The last
// point follows the object; a new one is left behind whenever the object has
// moved minVertexDistance from the one before. The buffer of maxPoints
// points is allocated once.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

struct TrailPoint {
    glm::vec3 position{0.0f};  // world
    float age = 0.0f;          // seconds
};

class TrailRenderer : public Component {
public:
    static void Reflect(Fields<TrailRenderer>& f);

    // Configured.
    float time = 0.5f;  // seconds a point lives
    float minVertexDistance = 0.1f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    int32_t maxPoints = 64;
    bool emitting = true;
    bool unscaledTime = false;

    TrailRenderer();
    ~TrailRenderer() override;

    // Removes every point (a pooled object reused elsewhere starts clean).
    void Clear() { m_count = 0; }

    // Oldest first; the last one is at the object.
    std::span<const TrailPoint> Points() const { return {m_points.data(), m_count}; }
    // Width and colour of a point of the given age.
    float WidthAt(float age) const;
    glm::vec4 ColorAt(float age) const;

    void Simulate(float deltaTime);

    static std::span<TrailRenderer* const> All();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    void Allocate();
    void Push(const glm::vec3& p);
    void Unregister();

    std::vector<TrailPoint> m_points;
    size_t m_count = 0;
    bool m_registered = false;
};

}  // namespace bt
