#pragma once
// A jagged bolt between two objects (lightning). The line runs from the start
// object (its own object when none is set) to the end object; the inner
// points are pushed sideways by random offsets that are drawn again every
// refreshInterval seconds, while the ends follow the objects every frame.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "host/Component.h"
#include "host/Handle.h"
#include "host/Reflection.h"

namespace bt {

class Random;

class LineEffect : public Component {
public:
    static void Reflect(Fields<LineEffect>& f);

    // Configured.
    Handle<SceneObject> start;
    Handle<SceneObject> end;
    int32_t segments = 8;           // 1 .. 64
    float jitter = 0.3f;            // largest sideways offset, units
    float refreshInterval = 0.05f;  // seconds between new shapes
    float width = 0.1f;
    glm::vec4 color{0.6f, 0.8f, 1.0f, 1.0f};
    bool unscaledTime = false;

    LineEffect();
    ~LineEffect() override;

    void SetStart(SceneObject* object) { start = object; }
    void SetEnd(SceneObject* object) { end = object; }
    // Draws new offsets now.
    void Refresh();

    // segments + 1 world positions; empty when there is no end object.
    std::span<const glm::vec3> Points() const { return {m_points.data(), m_pointCount}; }
    float Width() const { return width; }
    const glm::vec4& Color() const { return color; }

    void Simulate(float deltaTime);

    static std::span<LineEffect* const> All();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    bool Allocate();
    void Unregister();

    std::vector<glm::vec3> m_offsets;  // random sideways pushes, one per point
    std::vector<glm::vec3> m_points;
    size_t m_pointCount = 0;
    float m_sinceRefresh = 0.0f;
    bool m_registered = false;
};

}  // namespace bt
