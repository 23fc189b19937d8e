#pragma once
// A small label that shows a score value over the play area; it moves itself
// under the on-screen controls canvas when created.

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/ui/Text.h"

namespace bt {

class EnemyScore : public Component {
public:
    static void Reflect(Fields<EnemyScore>& f) {
        f.Operation("NotActive", &EnemyScore::NotActive).Operation("SetText", &EnemyScore::SetText);
    }

    Handle<SceneObject> m_canvas;  // the object tagged "Control Canvas"
    Transform* m_rectTransform = nullptr;
    Handle<Text> text;

    // Shows score x 100.
    void SetText(float score);
    void NotActive();

protected:
    void OnCreate() override;
};

}  // namespace bt
