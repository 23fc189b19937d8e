#pragma once
// Registers the engine core's own component classes (audio sources) so
// data files can name them.

namespace bt {
void RegisterHostComponents();
}
