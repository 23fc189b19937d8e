#pragma once
// Level-building data: calls a named operation of another component on the
// same object when the object is created (a park's tree takes its random
// turn and size this way).

#include <string>

#include "host/Component.h"
#include "host/Reflection.h"

namespace bt {

class CallOnCreate : public Component {
public:
    static void Reflect(Fields<CallOnCreate>& f) {
        f.Field("component", &CallOnCreate::component).Field("operation", &CallOnCreate::operation);
    }
    std::string component;
    std::string operation;

protected:
    void OnFirstFrame() override;
};

}  // namespace bt
