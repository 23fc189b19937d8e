/*
 * Looks up the first component whose type name matches and calls the named operation on it with an
 * empty argument; no match does nothing, an unknown operation logs an error.
 */
#include "presentation/CallOnCreate.h"

#include "host/Log.h"
#include "host/SceneObject.h"

namespace bt {

void CallOnCreate::OnFirstFrame() {
    for (const auto& c : Owner()->Components()) {
        if (c->TypeName() != component) continue;
        const ClassInfo* info = ComponentRegistry::Global().Find(component);
        const OperationInfo* op = info != nullptr ? info->FindOperation(operation) : nullptr;
        if (op == nullptr) {
            Log::Error("'" + Owner()->Name() + "': " + component + " has no operation " + operation);
            return;
        }
        op->call(c.get(), OpArg{});
        // Leaves at once, as the operation may have changed the list being walked.
        return;
    }
}

}  // namespace bt
