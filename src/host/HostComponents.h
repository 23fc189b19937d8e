#pragma once
// Registers the engine's own component classes (audio sources, widgets) so
// data files can name them.

namespace bt {
void RegisterHostComponents();
}
