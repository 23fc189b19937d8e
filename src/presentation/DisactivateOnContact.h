#pragma once
// Hides its object when another collider enters its trigger or hits it.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"

namespace bt {

class DisactivateOnContact : public Component {
public:
    static void Reflect(Fields<DisactivateOnContact>&) {}

protected:
    void OnTriggerEntered(SceneObject&) override { Owner()->SetActive(false); }
    void OnCollisionEntered(SceneObject&) override { Owner()->SetActive(false); }
};

}  // namespace bt
