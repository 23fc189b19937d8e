/*
 * Looks up the canvas and text once at creation; SetText then rewrites that text's string, so 0.25
 * shows as 25, and does nothing without a text.
 */
#include "enemies/EnemyScore.h"

#include "core/Statics.h"
#include "enemies/NumberText.h"
#include "host/Scene.h"

namespace bt {

void EnemyScore::OnCreate() {
    m_canvas = GetScene().FindWithTag(Tags::CONTROL_CANVAS);
    m_rectTransform = &GetTransform();
    if (m_canvas) m_rectTransform->SetParent(&m_canvas->GetTransform(), false);
    text = GetComponentInChildren<Text>(true);
}

void EnemyScore::SetText(float score) {
    if (text) WriteFloatText(text->text, score * 100.0f);
}

void EnemyScore::NotActive() { Owner()->SetActive(false); }

}  // namespace bt
