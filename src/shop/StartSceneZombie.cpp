/*
 * Finds the animator when the object is created, settles the pose number and hands it over once.
 */
#include "shop/StartSceneZombie.h"

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

void StartSceneZombie::Reflect(Fields<StartSceneZombie>& f) {
    f.Field("m_animInt", &StartSceneZombie::m_animInt).Field("randomize", &StartSceneZombie::randomize);
}

void StartSceneZombie::OnCreate() {
    m_anim = GetComponentInChildren<Animator>(true);
    // A random draw replaces the configured m_animInt. The + 1 lets LAST_POSE itself be drawn:
    // Range(1, 5) gives 1 to 4.
    if (randomize) {
        m_animInt =
            GetScene().GetEngine().CosmeticRng(CosmeticStream::DRESSING).Range(FIRST_POSE, LAST_POSE + 1);
    }
    if (Animator* a = m_anim.Get()) {
        a->SetInteger(IDLE_INT, m_animInt);
    } else {
        Log::Error("menu zombie '" + Owner()->Name() + "' has no Animator");
    }
}

}  // namespace bt
