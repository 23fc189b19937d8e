/*
 * Connects a component to the engine's routine scheduler, reached through its owner's scene. Timed
 * routines and scheduled operations are handed over together with this component's pointer, which
 * StopAllRoutines, CancelInvoke and IsInvoking pass again to refer to them. m_owner is
 * dereferenced unchecked, so a component must be attached to an object first.
 */
#include "host/Component.h"

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Reflection.h"
#include "host/Scene.h"
#include "host/SceneObject.h"

namespace bt {

Transform& Component::GetTransform() const { return m_owner->GetTransform(); }
Scene& Component::GetScene() const { return m_owner->GetScene(); }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) return;
    m_enabled = enabled;
    m_owner->GetScene().OnEnabledChanged(this);
}



RoutineHandle Component::StartRoutine(Routine routine) {
    // m_enabled plays no part here: a disabled component on an active object can still start a
    // routine. A refused start returns an empty handle.
    if (m_destroyed || !m_owner->ActiveInHierarchy()) {
        Log::Warning("a timed routine cannot start on '" + m_owner->Name() + "': the object is inactive");
        return {};
    }
    return GetScene().GetEngine().Routines().Start(this, std::move(routine));
}

void Component::StopAllRoutines() { GetScene().GetEngine().Routines().StopAll(this); }

void Component::StopRoutine(const RoutineHandle& routine) { GetScene().GetEngine().Routines().Stop(routine.State()); }

void Component::Invoke(std::string_view operation, float seconds) {
    // typeid on the object yields its most derived class, whose operations are then searched. The
    // name is resolved now, so an unknown one is logged at the call and not after the delay.
    const ClassInfo* info = ComponentRegistry::Global().Find(std::type_index(typeid(*this)));
    const OperationInfo* op = info != nullptr ? info->FindOperation(operation) : nullptr;
    if (op == nullptr) {
        Log::Error("no operation '" + std::string(operation) + "' on " + m_typeName);
        return;
    }
    // The registry keeps its operations for the whole run, so the call holds
    // the operation's address: two pointers fit the callable's own storage
    // and scheduling allocates nothing.
    ScheduleCall(operation, seconds, [this, op] { op->call(this, OpArg{}); });
}

void Component::ScheduleCall(std::string_view name, float seconds, std::function<void()> call) {
    GetScene().GetEngine().Routines().Schedule(this, std::string(name), seconds, std::move(call));
}

void Component::CancelInvoke() { GetScene().GetEngine().Routines().CancelAll(this); }

bool Component::IsInvoking() const { return GetScene().GetEngine().Routines().IsInvoking(this); }

}  // namespace bt
