#pragma once
namespace bt {
// Registers the effect and motion components so data files can name them.
void RegisterPresentationComponents();
}  // namespace bt
