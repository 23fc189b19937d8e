#pragma once
namespace bt {
// Registers the UI widget components so data files can name them
// (idempotent): Canvas, GraphicRaycaster, RectTransform, Image, Text, Button,
// Toggle, ToggleGroup, Slider, ScrollContent, PanelAnimator.
void RegisterUiComponents();
}  // namespace bt
