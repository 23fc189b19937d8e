#pragma once
namespace bt {
// Registers the block generator so data files can name it.
void RegisterArenaComponents();
}  // namespace bt
