#pragma once
namespace bt {
// Registers the game-core components so data files can name them.
void RegisterCoreComponents();
}  // namespace bt
