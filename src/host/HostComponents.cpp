/*
 * Enters AudioSource in the global component registry under its class name.
 */
#include "host/HostComponents.h"

#include "host/Reflection.h"
#include "host/audio/AudioSource.h"

namespace bt {

void RegisterHostComponents() { ComponentRegistry::Global().Register<AudioSource>("AudioSource"); }

}  // namespace bt
