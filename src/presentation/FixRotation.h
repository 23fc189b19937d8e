#pragma once
// Keeps only the heading of its object: pitch and roll that the parent or an
// animation gave it are removed after all frame updates.

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class FixRotation : public Component {
public:
    static void Reflect(Fields<FixRotation>&) {}
    Transform* m_transform = nullptr;

protected:
    void OnCreate() override { m_transform = &GetTransform(); }
    void OnLateFrame() override;
};

}  // namespace bt
