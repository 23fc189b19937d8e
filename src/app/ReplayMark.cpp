/*
 * Builds a small canvas with a red dot and a text label when asked to show, and destroys the whole
 * tree when asked to hide. The handle to the root is the only state: Show compares the request
 * with it, so a repeated call changes nothing, and the destructor hides by the same path.
 */
#include "app/ReplayMark.h"

#include "host/Scene.h"
#include "host/ui/Canvas.h"
#include "host/ui/Image.h"
#include "host/ui/RectTransform.h"
#include "host/ui/Text.h"

namespace bt {
namespace {

constexpr int32_t SORT_ORDER = 10000;  // above every canvas of the game
constexpr float MARGIN = 16.0f;        // canvas units from the safe area's corner
constexpr float DOT = 18.0f;
constexpr float LABEL_WIDTH = 64.0f;

SceneObject* Element(Scene& scene, SceneObject& parent, const char* name, glm::vec2 position,
                     glm::vec2 size) {
    SceneObject* obj = scene.CreateObject(name, &parent.GetTransform());
    auto* rt = obj->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = glm::vec2(1.0f);  // the top-right corner
    // With the pivot in the same corner, negative positions move an element left and down from
    // there.
    rt->pivot = glm::vec2(1.0f);
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return obj;
}

}  // namespace

void ReplayMark::Show(bool shown) {
    if (shown == Shown()) return;
    Scene& scene = m_engine.GetScene();
    if (!shown) {
        if (SceneObject* root = m_root.Get()) scene.Destroy(root);
        m_root = {};
        return;
    }
    SceneObject* root = scene.CreateObject(OBJECT_NAME);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = SORT_ORDER;
    canvas->useSafeArea = true;
    // The dot's right edge lies at -16 - 64 = -80.
    auto* dot =
        Element(scene, *root, "Dot", {-MARGIN - LABEL_WIDTH, -MARGIN}, {DOT, DOT})->AddComponent<Image>();
    dot->color = glm::vec4(0.9f, 0.1f, 0.1f, 1.0f);
    dot->raycastTarget = false;
    // The label spans -72 to -16, 8 units clear of the dot. Raised by 4, its 26 units of height
    // share the dot's middle at -25.
    auto* label = Element(scene, *root, "Label", {-MARGIN, -MARGIN + 4.0f}, {LABEL_WIDTH - 8.0f, DOT + 8.0f})
                      ->AddComponent<Text>();
    label->text = LABEL;
    label->fontSize = 20.0f;
    label->color = glm::vec4(0.9f, 0.1f, 0.1f, 1.0f);
    scene.MarkPersistent(root);
    m_root = root;
}

}  // namespace bt
