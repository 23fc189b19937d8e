#pragma once
namespace bt {
// Registers the progress store and the scene opener so data files can name them.
void RegisterProgressComponents();
}  // namespace bt
