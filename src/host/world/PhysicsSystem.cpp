/*
 * Keeps the physics world and the scene's objects in step. A Collider describes one body from its
 * shape, its object's scale and its Rigidbody, and the body's user data leads queries and contacts
 * back to the Collider. PhysicsStep sends poses changed by game code to the world, steps it, and
 * copies dynamic bodies back; contacts wait in a list until AfterPhysicsStep raises them. The last
 * synced pose kept in each Collider tells a game move from the body's own motion. Colliders look
 * the system up in OnCreate, so it must exist before them.
 */
#include "host/world/PhysicsSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "host/Log.h"
#include "host/Resources.h"
#include "host/Scene.h"
#include "host/mesh/MeshLibrary.h"

namespace bt {

namespace {
PhysicsSystem* g_physics = nullptr;
}

PhysicsSystem::PhysicsSystem(Engine& engine)
    : m_engine(engine), m_world(std::make_unique<physics::PhysicsWorld>()) {
    g_physics = this;
    m_colliders.reserve(4096);
    // Also the upper limit on hits that one SphereCastAll can return.
    m_scratch.resize(512);
    m_events.reserve(256);
}

PhysicsSystem::~PhysicsSystem() {
    // Null entries are slots freed by Unregister.
    for (Collider* c : m_colliders) {
        if (c != nullptr) c->Detach();
    }
    m_engine.RemoveSystem(this);
    if (g_physics == this) g_physics = nullptr;
}

PhysicsSystem* PhysicsSystem::Current() { return g_physics; }

void PhysicsSystem::Register(Collider* c) {
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_colliders[slot] = c;
    } else {
        slot = static_cast<uint32_t>(m_colliders.size());
        m_colliders.push_back(c);
    }
    // Stored as slot plus one, so that 0 can mean no collider: slot 0 gives 1, and slot 4, once
    // freed and taken again, gives 5 again.
    c->SetUserData(slot + 1);
}

void PhysicsSystem::Unregister(Collider* c) {
    const uint64_t u = c->UserData();
    // The slot must still hold this collider. Otherwise a second call would put the slot on the
    // free list twice and two colliders would end up sharing it.
    if (u == 0 || u > m_colliders.size() || m_colliders[u - 1] != c) return;
    // From here ColliderOf gives null for the slot, which is how contacts still waiting for
    // delivery drop a destroyed collider.
    m_colliders[u - 1] = nullptr;
    m_freeSlots.push_back(static_cast<uint32_t>(u - 1));
}

// trackIndex is the collider's place in its one list, or -1 for none. Statics enter a list that
// the next PhysicsStep empties; movers stay until Untrack. The early return lets OnEnable call
// this again for a mover that stayed listed while disabled.
void PhysicsSystem::Track(Collider* c) {
    if (c->trackIndex >= 0) return;
    auto& list = c->BodyKind() == physics::BodyKind::STATIC ? m_pendingStatics : m_moving;
    c->trackIndex = static_cast<int>(list.size());
    list.push_back(c);
    if (c->BodyKind() == physics::BodyKind::DYNAMIC) m_dynamic.push_back(c);
    // Room for every tracked body's move, made while colliders are made.
    if (m_kinematicMoves.capacity() < m_moving.size()) m_kinematicMoves.reserve(m_moving.capacity());
}

// Fills the gap with the last entry instead of shifting: removing A from [A, B, C] leaves [C, B],
// and C's index becomes 0. The body kind must be the one used in Track, as it selects the list.
void PhysicsSystem::Untrack(Collider* c) {
    if (c->trackIndex < 0) return;
    auto& list = c->BodyKind() == physics::BodyKind::STATIC ? m_pendingStatics : m_moving;
    const auto at = static_cast<size_t>(c->trackIndex);
    assert(at < list.size() && list[at] == c && "a collider knows its place in its list");
    list[at] = list.back();
    list[at]->trackIndex = c->trackIndex;
    list.pop_back();
    // Must come after the swap: when the collider is itself the last entry, the swap has just
    // written its old index back.
    c->trackIndex = -1;
    if (c->BodyKind() == physics::BodyKind::DYNAMIC) std::erase(m_dynamic, c);
}

Collider* PhysicsSystem::ColliderOf(uint64_t userData) const {
    if (userData == 0 || userData > m_colliders.size()) return nullptr;
    return m_colliders[userData - 1];
}

std::optional<Hit> PhysicsSystem::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t mask,
                                          bool hitTriggers) const {
    auto h = m_world->Raycast(origin, direction, maxDistance, physics::LayerMask{mask},
                              hitTriggers ? physics::QueryTriggers::COLLIDE : physics::QueryTriggers::IGNORE);
    if (!h) return std::nullopt;
    Collider* c = ColliderOf(h->UserData);
    // A body whose user data names no collider is reported as no hit.
    if (c == nullptr) return std::nullopt;
    return Hit{h->Point, h->Normal, h->Distance, c->Owner(), c};
}

// Fills out from the front and returns the count, leaving out hits without a collider. The raw
// hits pass through the shared m_scratch, so two calls must not run at once.
size_t PhysicsSystem::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                    uint32_t mask, std::span<Hit> out) const {
    const size_t n = m_world->SphereCastAll(origin, radius, direction, maxDistance, physics::LayerMask{mask},
                                            std::span(m_scratch).subspan(0, std::min(out.size(), m_scratch.size())));
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        Collider* c = ColliderOf(m_scratch[i].UserData);
        if (c == nullptr) continue;
        out[k++] = Hit{m_scratch[i].Point, m_scratch[i].Normal, m_scratch[i].Distance, c->Owner(), c};
    }
    return k;
}

size_t PhysicsSystem::OverlapSphere(glm::vec3 centre, float radius, uint32_t mask, std::span<Collider*> out) const {
    // Sized to the caller's span, which sets the limit on bodies asked for; unlike SphereCastAll,
    // this allocates on each call.
    std::vector<physics::BodyId> ids(out.size());
    const size_t n = m_world->OverlapSphere(centre, radius, physics::LayerMask{mask}, ids);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Collider* c = ColliderOf(m_world->GetUserData(ids[i]))) out[k++] = c;
    }
    return k;
}

// Reads the components and not the physics world, so it needs no step beforehand. Shapes are made
// in local space and Append applies the object's matrix, which brings in scale and rotation. The
// caller's vectors are replaced, not extended.
void PhysicsSystem::GatherStaticTriangles(std::vector<glm::vec3>& vertices, std::vector<uint32_t>& indices) const {
    mesh::TriangleSoup soup;
    auto meshes = m_engine.GetResources().Load<const mesh::MeshLibrary>("Meshes");
    for (Collider* c : m_colliders) {
        // The isStatic flag decides here, not the kind of the body. Inactive colliders are left
        // out, so what is disabled at this moment leaves no mark on the mesh.
        if (c == nullptr || !c->isStatic || c->isTrigger || !c->carvesNavMesh || !c->IsActiveAndEnabled()) continue;
        const glm::mat4 m = c->GetTransform().LocalToWorld();
        mesh::TriangleSoup local;
        switch (c->shape) {
            case Collider::Shape::BOX: local.AddBox(c->center, c->size * 0.5f); break;
            case Collider::Shape::SPHERE:
            case Collider::Shape::CAPSULE: {
                // Round obstacles block the mesh as their bounding boxes.
                const float h = c->shape == Collider::Shape::CAPSULE ? std::max(c->height, 2 * c->radius) : 2 * c->radius;
                // A capsule is never lower than its two caps: radius 0.5 and height 0.6 give h =
                // 1, while height 2 gives half extents (0.5, 1, 0.5).
                local.AddBox(c->center, glm::vec3(c->radius, h * 0.5f, c->radius));
                break;
            }
            case Collider::Shape::MESH:
                if (meshes) {
                    // A name the library does not know leaves local empty, and the collider adds
                    // nothing.
                    if (const mesh::TriangleSoup* s = meshes->FindCollision(c->mesh)) local = *s;
                }
                break;
        }
        soup.Append(local, m);
    }
    vertices = std::move(soup.Vertices);
    indices = std::move(soup.Indices);
}

void PhysicsSystem::PhysicsStep(float stepSeconds) {
    // Bodies follow objects that game code moved since the last step. The
    // colliders and their transforms lie all over memory: each is fetched a
    // few places ahead of its turn (the collider first, then through it the
    // transform).
    constexpr size_t COLLIDER_AHEAD = 8;
    constexpr size_t TRANSFORM_AHEAD = 4;
    m_kinematicMoves.clear();
    const size_t moving = m_moving.size();
    for (size_t i = 0; i < moving; ++i) {
        if (i + COLLIDER_AHEAD < moving) __builtin_prefetch(m_moving[i + COLLIDER_AHEAD]);
        // This reads the collider itself to find its transform, so it looks less far ahead: the
        // collider was requested four turns earlier and has had time to arrive.
        if (i + TRANSFORM_AHEAD < moving) m_moving[i + TRANSFORM_AHEAD]->PrefetchTransform();
        m_moving[i]->SyncToBody(m_kinematicMoves);
    }
    // The moves gathered from kinematic bodies go to the world in one batch, before the step that
    // should see them.
    m_world->MovePoses(m_kinematicMoves);
    for (Collider* c : m_pendingStatics) {
        // Catches a static object moved between its enabling and this step. Afterwards it is off
        // the list, so later moves are not followed until it is enabled again.
        c->SyncToBody(m_kinematicMoves);
        c->trackIndex = -1;
    }
    m_pendingStatics.clear();
    m_world->Step(stepSeconds);
    for (Collider* c : m_dynamic) c->SyncFromBody();
    const auto events = m_world->Events();
    // Copied because handlers may change the world while the list is read. Each step replaces the
    // list, so AfterPhysicsStep has to run before the next step or those contacts are lost.
    m_events.assign(events.begin(), events.end());
}

void PhysicsSystem::AfterPhysicsStep() {
    // Delivered after the step: handlers may move, spawn or destroy freely.
    for (const auto& ev : m_events) {
        if (ev.Phase != physics::ContactPhase::ENTER) continue;
        const bool trigger = ev.IsTrigger;
        // Looked up at delivery, not when the contact arose, so a collider destroyed by an earlier
        // handler is found missing.
        Collider* a = ColliderOf(ev.UserDataA);
        Collider* b = ColliderOf(ev.UserDataB);
        if (a == nullptr || b == nullptr) continue;
        Handle<SceneObject> oa = a->Owner(), ob = b->Owner();
        auto deliver = [trigger](SceneObject* to, SceneObject* other) {
            const auto& comps = to->Components();
            // Walks by index and reads the size each time, because a handler may add components to
            // this object while the loop runs.
            for (size_t i = 0; i < comps.size(); ++i) {
                Component* c = comps[i].get();
                // Asked again for each component, as the handler before it may have switched off
                // either object.
                if (!c->IsActiveAndEnabled() || !other->ActiveInHierarchy()) continue;
                if (trigger) {
                    c->RaiseTriggerEntered(*other);
                } else {
                    c->RaiseCollisionEntered(*other);
                }
            }
        };
        // The handles are tested again for the second delivery, since handlers of the first may
        // have destroyed either object.
        if (oa && ob && oa->ActiveInHierarchy()) deliver(oa.Get(), ob.Get());
        if (oa && ob && ob->ActiveInHierarchy()) deliver(ob.Get(), oa.Get());
    }
    m_events.clear();
}

// ---- Collider ---------------------------------------------------------------

void Collider::Reflect(Fields<Collider>& f) {
    f.Field("shape", &Collider::shape)
        .Field("center", &Collider::center)
        .Field("size", &Collider::size)
        .Field("radius", &Collider::radius)
        .Field("height", &Collider::height)
        .Field("mesh", &Collider::mesh)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("isStatic", &Collider::isStatic)
        .Field("carvesNavMesh", &Collider::carvesNavMesh);
}

void Collider::OnCreate() {
    m_system = PhysicsSystem::Current();
    m_rigidbody = GetComponent<Rigidbody>();
    // Gives the collider its user data, which MakeBody copies into the body, so it has to come
    // before the first enabling.
    if (m_system != nullptr) m_system->Register(this);
}

// Makes the body on the first enabling that succeeds. Scale is worked into the shape here, since
// the pose sent later has only position and rotation.
bool Collider::MakeBody() {
    if (m_system == nullptr) return false;
    physics::BodyDesc d;
    const glm::vec3 s = GetTransform().LossyScale();
    switch (shape) {
        // abs keeps the extents positive under a mirrored scale: size 2 at scale -3 gives a half
        // extent of 3. The centre keeps the sign, so its offset is mirrored too.
        case Shape::BOX: d.Shape = physics::ShapeDesc::Box(glm::abs(size * s) * 0.5f, center * s); break;
        case Shape::SPHERE:
            // A sphere cannot stretch, so the largest axis counts: radius 0.5 at scale (1, 2, 3)
            // becomes 1.5.
            d.Shape = physics::ShapeDesc::Sphere(radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}), center * s);
            break;
        case Shape::CAPSULE:
            d.Shape = physics::ShapeDesc::Capsule(radius * std::max(std::abs(s.x), std::abs(s.z)), height * std::abs(s.y),
                                                  center * s);
            break;
        case Shape::MESH: {
            auto meshes = GetScene().GetEngine().GetResources().Load<const mesh::MeshLibrary>("Meshes");
            const mesh::TriangleSoup* soup = meshes ? meshes->FindCollision(mesh) : nullptr;
            if (soup == nullptr || soup->Indices.empty()) {
                Log::Error("collider on '" + Owner()->Name() + "': no collision mesh '" + mesh + "'");
                return false;
            }
            auto data = std::make_shared<physics::TriangleMeshData>();
            for (const glm::vec3& v : soup->Vertices) data->Vertices.push_back(v * s);
            data->Indices = soup->Indices;
            d.Shape = physics::ShapeDesc::TriangleMesh(data);
            break;
        }
    }
    // A piece trimmed to nothing has no body.
    if (shape == Shape::BOX && (d.Shape.HalfExtents.x <= 1e-4f || d.Shape.HalfExtents.y <= 1e-4f ||
                                d.Shape.HalfExtents.z <= 1e-4f)) {
        // m_body stays invalid, so the next OnEnable tries again with the size of that time.
        return false;
    }
    // A non-kinematic Rigidbody wins over isStatic. A collider with neither flag nor Rigidbody
    // becomes kinematic, so that it can follow its object when game code moves it.
    if (m_rigidbody != nullptr && !m_rigidbody->isKinematic) {
        d.Kind = physics::BodyKind::DYNAMIC;
        d.Mass = m_rigidbody->mass;
        d.LinearDamping = m_rigidbody->drag;
        d.AngularDamping = m_rigidbody->angularDrag;
        d.FreezeRotation = m_rigidbody->freezeRotation;
    } else if (isStatic && m_rigidbody == nullptr) {
        d.Kind = physics::BodyKind::STATIC;
    } else {
        d.Kind = physics::BodyKind::KINEMATIC;
    }
    // Triangle meshes end up static even under a Rigidbody; SyncFromBody then leaves their object
    // alone.
    if (d.Kind != physics::BodyKind::STATIC && shape == Shape::MESH) d.Kind = physics::BodyKind::STATIC;
    d.Position = GetTransform().Position();
    d.Rotation = GetTransform().Rotation();
    d.Layer = Owner()->Layer();
    d.IsTrigger = isTrigger;
    d.UserData = m_userData;
    m_body = m_system->World().AddBody(d);
    m_kind = d.Kind;
    // Recorded so that the first SyncToBody does not take the starting pose for a move.
    lastPosition = d.Position;
    lastRotation = d.Rotation;
    if (m_body.IsValid()) m_system->Track(this);
    return m_body.IsValid();
}

void Collider::OnEnable() {
    if (m_system == nullptr) return;
    if (!m_body.IsValid()) {
        MakeBody();
        return;
    }
    // The body outlives disabling and the object may have moved meanwhile, so pose and layer are
    // set before it is switched on; it would otherwise reappear at its old place. The shape is not
    // rebuilt, so a scale changed since then has no effect on it.
    m_system->World().SetPose(m_body, GetTransform().Position(), GetTransform().Rotation());
    m_system->World().SetLayer(m_body, Owner()->Layer());
    m_system->World().SetEnabled(m_body, true);
    lastPosition = GetTransform().Position();
    lastRotation = GetTransform().Rotation();
    m_system->Track(this);
}

// The body and its place in the lists are kept; the sync methods pass over inactive colliders.
void Collider::OnDisable() {
    if (m_system != nullptr && m_body.IsValid()) m_system->World().SetEnabled(m_body, false);
}

void Collider::OnDestroyed() {
    if (m_system == nullptr) return;
    if (m_body.IsValid()) m_system->World().RemoveBody(m_body);
    m_system->Untrack(this);
    m_system->Unregister(this);
    m_body = {};
}

void Collider::SyncToBody(std::vector<physics::PoseMove>& kinematicMoves) {
    if (!m_body.IsValid() || !IsActiveAndEnabled()) return;
    const Transform& t = GetTransform();
    const glm::vec3 p = t.Position();
    const glm::quat q = t.Rotation();
    // An exact comparison is enough, as an untouched transform returns the same values. Without it
    // resting objects would have their pose set on each step.
    if (p == lastPosition && q == lastRotation) return;
    if (m_kind == physics::BodyKind::KINEMATIC) {
        // Only collected here; PhysicsStep hands the whole list to MovePoses.
        kinematicMoves.push_back(physics::PoseMove{m_body, p, q});
    } else {
        m_system->World().SetPose(m_body, p, q);
    }
    lastPosition = p;
    lastRotation = q;
}

void Collider::PrefetchTransform() const {
    const char* t = reinterpret_cast<const char*>(&Owner()->GetTransform());
    __builtin_prefetch(t);
    // The second fetch, 64 bytes on, reaches the next cache line where lines are 64 bytes long.
    __builtin_prefetch(t + 64);
}

void Collider::SyncFromBody() {
    if (!m_body.IsValid() || !IsActiveAndEnabled()) return;
    if (m_kind != physics::BodyKind::DYNAMIC) return;
    auto& w = m_system->World();
    const physics::BodyPose pose = w.GetPose(m_body);
    GetTransform().SetPosition(pose.Position);
    GetTransform().SetRotation(pose.Rotation);
    // Read back from the transform and not taken from pose, because the transform may return
    // slightly different values after rounding. SyncToBody would take that difference for a game
    // move and set the body's pose again.
    lastPosition = GetTransform().Position();
    lastRotation = GetTransform().Rotation();
}

// ---- Rigidbody --------------------------------------------------------------

void Rigidbody::Reflect(Fields<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotation", &Rigidbody::freezeRotation);
}

Collider* Rigidbody::Owner_Collider() const { return GetComponent<Collider>(); }

glm::vec3 Rigidbody::Velocity() const {
    Collider* c = Owner_Collider();
    PhysicsSystem* s = PhysicsSystem::Current();
    // Zero also stands for a missing collider, system or body, not only for a body at rest.
    if (c == nullptr || s == nullptr || !c->Body().IsValid()) return glm::vec3(0.0f);
    return s->World().GetLinearVelocity(c->Body());
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    Collider* c = Owner_Collider();
    PhysicsSystem* s = PhysicsSystem::Current();
    // Without a valid body, as before the collider is first enabled, the value is dropped and not
    // kept for later.
    if (c != nullptr && s != nullptr && c->Body().IsValid()) s->World().SetLinearVelocity(c->Body(), v);
}

void Rigidbody::MoveRotation(glm::quat q) {
    Collider* c = Owner_Collider();
    PhysicsSystem* s = PhysicsSystem::Current();
    if (c != nullptr && s != nullptr && c->Body().IsValid()) s->World().MoveRotation(c->Body(), q);
}

// Goes to the body, not the transform; a dynamic object's transform follows in the SyncFromBody
// after the step.
void Rigidbody::MovePosition(glm::vec3 p) {
    Collider* c = Owner_Collider();
    PhysicsSystem* s = PhysicsSystem::Current();
    if (c != nullptr && s != nullptr && c->Body().IsValid()) s->World().MovePosition(c->Body(), p);
}

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Collider>("Collider");
    r.Register<Rigidbody>("Rigidbody");
}

}  // namespace bt
