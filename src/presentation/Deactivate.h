#pragma once
// DeactivateObj() hides the parent object (called from animation data).

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class Deactivate : public Component {
public:
    static void Reflect(Fields<Deactivate>& f) { f.Operation("DeactivateObj", &Deactivate::DeactivateObj); }
    void DeactivateObj();
};

}  // namespace bt
