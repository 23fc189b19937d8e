#include "host/HostComponents.h"

#include "host/Reflection.h"
#include "host/audio/AudioSource.h"
#include "host/ui/Image.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"

namespace bt {

void RegisterHostComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<AudioSource>("AudioSource");
    r.Register<Text>("Text");
    r.Register<Image>("Image");
    r.Register<Slider>("Slider");
}

}  // namespace bt
