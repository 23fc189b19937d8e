#pragma once
namespace bt {
// Registers the in-level screen components so data files can name them
// (idempotent): GameOverScreen, WinScreen, LoseScreen, PauseScreen,
// NextLevelText, WinScreenCharacter.
void RegisterGameUiComponents();
}  // namespace bt
