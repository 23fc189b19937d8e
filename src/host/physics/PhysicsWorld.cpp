#include "host/physics/PhysicsWorld.h"
#include "host/physics/PairBroadphase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace bt::physics {

ShapeDesc ShapeDesc::Box(glm::vec3 halfExtents, glm::vec3 center) {
    ShapeDesc s;
    s.Type = ShapeType::BOX;
    s.HalfExtents = halfExtents;
    s.Center = center;
    return s;
}

ShapeDesc ShapeDesc::Sphere(float radius, glm::vec3 center) {
    ShapeDesc s;
    s.Type = ShapeType::SPHERE;
    s.Radius = radius;
    s.Center = center;
    return s;
}

ShapeDesc ShapeDesc::Capsule(float radius, float height, glm::vec3 center) {
    ShapeDesc s;
    s.Type = ShapeType::CAPSULE;
    s.Radius = radius;
    s.Height = height;
    s.Center = center;
    return s;
}

ShapeDesc ShapeDesc::TriangleMesh(std::shared_ptr<const TriangleMeshData> mesh) {
    ShapeDesc s;
    s.Type = ShapeType::TRIANGLE_MESH;
    s.Mesh = std::move(mesh);
    return s;
}

namespace {

constexpr float MIN_EXTENT = 1e-3f;
constexpr std::size_t RESERVED_PAIRS = 1024;
constexpr std::size_t RESERVED_HITS = 256;

btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

bool IsTriggerObject(const btCollisionObject* obj) {
    return (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

bool IsDynamicObject(const btCollisionObject* obj) {
    return !obj->isStaticOrKinematicObject();
}

// Kinematic bodies keep Bullet's static flag (zero mass), so test both flags.
bool IsMovable(const btCollisionObject* obj) {
    return obj->isKinematicObject() || IsDynamicObject(obj);
}

// Told when a kinematic solid gets a broadphase pair with a dynamic solid:
// from then on the solver may need its velocity, so the step keeps it up to
// date (see SteppedWorld).
struct StickyListener {
    virtual void KinematicMeetsDynamic(btCollisionObject* kinematic) = 0;

protected:
    ~StickyListener() = default;
};

// Decides which broadphase pairs reach the narrow phase: the layer matrix
// first, then only pairs whose result anyone can use.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
            return false;
        }
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        const bool dynamicA = IsDynamicObject(a);
        const bool dynamicB = IsDynamicObject(b);
        if (dynamicA || dynamicB) {
            if (Listener != nullptr && !IsTriggerObject(a) && !IsTriggerObject(b)) {
                if (dynamicA && b->isKinematicObject()) {
                    Listener->KinematicMeetsDynamic(b);
                } else if (dynamicB && a->isKinematicObject()) {
                    Listener->KinematicMeetsDynamic(a);
                }
            }
            return true;
        }
        const bool trigger = IsTriggerObject(a) || IsTriggerObject(b);
        return trigger && (IsMovable(a) || IsMovable(b));
    }
    StickyListener* Listener = nullptr;
};

bool PassesQuery(const btBroadphaseProxy* proxy, std::uint32_t mask, QueryTriggers triggers,
                 const btCollisionObject* self = nullptr) {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == self || (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) {
        return false;
    }
    return triggers == QueryTriggers::COLLIDE || !IsTriggerObject(obj);
}

// ---- closest-hit rays ------------------------------------------------------
// Bullet's own ray test runs a convex cast for every box and capsule along the
// whole ray. Here the common primitives are intersected analytically, and
// bodies whose bounds start beyond the best hit so far are skipped.

struct RayLocal {
    btVector3 Origin;
    btVector3 Dir;  // unit
};

// Ray vs box centred at the origin; `t` and `normal` of the entry face.
bool RayBox(const RayLocal& r, const btVector3& half, float maxT, float& t, btVector3& normal) {
    float tMin = 0.0f;
    float tMax = maxT;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float o = r.Origin[i];
        const float d = r.Dir[i];
        if (std::abs(d) < 1e-12f) {
            if (o < -half[i] || o > half[i]) {
                return false;
            }
            continue;
        }
        float t0 = (-half[i] - o) / d;
        float t1 = (half[i] - o) / d;
        float s = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tMin) {
            tMin = t0;
            axis = i;
            sign = s;
        }
        tMax = std::min(tMax, t1);
        if (tMin > tMax) {
            return false;
        }
    }
    if (axis < 0) {
        return false;  // starts inside
    }
    t = tMin;
    normal = btVector3(0, 0, 0);
    normal[axis] = sign;
    return true;
}

bool RaySphere(const btVector3& origin, const btVector3& dir, const btVector3& centre, float radius,
               float maxT, float& t) {
    const btVector3 m = origin - centre;
    const float b = m.dot(dir);
    const float c = m.dot(m) - radius * radius;
    if (c <= 0.0f) {
        return false;  // starts inside
    }
    if (b > 0.0f) {
        return false;
    }
    const float disc = b * b - c;
    if (disc < 0.0f) {
        return false;
    }
    t = -b - std::sqrt(disc);
    return t <= maxT;
}

// Capsule along local Y with the given half height of its cylinder.
bool RayCapsule(const RayLocal& r, float radius, float halfHeight, float maxT, float& t, btVector3& normal) {
    const btVector3& o = r.Origin;
    const btVector3& d = r.Dir;
    // Inside test first: distance from the segment.
    const float cy = std::clamp(o.y(), -halfHeight, halfHeight);
    if ((o - btVector3(0, cy, 0)).length2() <= radius * radius) {
        return false;
    }
    float best = maxT;
    bool hit = false;
    const float a = d.x() * d.x() + d.z() * d.z();
    if (a > 1e-12f) {
        const float b = o.x() * d.x() + o.z() * d.z();
        const float c = o.x() * o.x() + o.z() * o.z() - radius * radius;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            const float tc = (-b - std::sqrt(disc)) / a;
            const float y = o.y() + d.y() * tc;
            if (tc >= 0.0f && tc <= best && y >= -halfHeight && y <= halfHeight) {
                best = tc;
                hit = true;
                normal = btVector3(o.x() + d.x() * tc, 0, o.z() + d.z() * tc).normalized();
            }
        }
    }
    for (const float end : {-halfHeight, halfHeight}) {
        float ts = 0.0f;
        const btVector3 centre(0, end, 0);
        if (RaySphere(o, d, centre, radius, best, ts) && ts >= 0.0f) {
            best = ts;
            hit = true;
            normal = (o + d * ts - centre).normalized();
        }
    }
    t = best;
    return hit;
}

struct FastClosestRay final : btBroadphaseRayCallback {
    FastClosestRay(const btVector3& from, const btVector3& to, float length, std::uint32_t mask,
                   QueryTriggers triggers)
        : From(from),
          To(to),
          Dir((to - from) / length),
          Length(length),
          Best(length),
          Mask(mask),
          Triggers(triggers) {
        m_rayDirectionInverse[0] = Dir[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / Dir[0];
        m_rayDirectionInverse[1] = Dir[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / Dir[1];
        m_rayDirectionInverse[2] = Dir[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / Dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (!PassesQuery(proxy, Mask, Triggers)) {
            return true;
        }
        // Skip bodies whose bounds begin beyond the best hit.
        btScalar enter = 1;  // in: the ray's end as a fraction; out: the entry fraction
        btVector3 aabbNormal;
        if (!btRayAabb(From, From + Dir * Best, proxy->m_aabbMin, proxy->m_aabbMax, enter, aabbNormal)) {
            // btRayAabb misses when the ray starts inside the box: keep those.
            const btVector3& lo = proxy->m_aabbMin;
            const btVector3& hi = proxy->m_aabbMax;
            const bool inside = From.x() >= lo.x() && From.x() <= hi.x() && From.y() >= lo.y() &&
                                From.y() <= hi.y() && From.z() >= lo.z() && From.z() <= hi.z();
            if (!inside) {
                return true;
            }
        }
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = obj->getCollisionShape();
        const btTransform& xf = obj->getWorldTransform();
        const int type = shape->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
            type == CAPSULE_SHAPE_PROXYTYPE) {
            const btTransform inv = xf.inverse();
            const RayLocal local{inv * From, inv.getBasis() * Dir};
            float t = 0.0f;
            btVector3 n(0, 0, 0);
            bool hit = false;
            if (type == BOX_SHAPE_PROXYTYPE) {
                hit = RayBox(local, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), Best,
                             t, n);
            } else if (type == SPHERE_SHAPE_PROXYTYPE) {
                const float radius = static_cast<const btSphereShape*>(shape)->getRadius();
                hit = RaySphere(local.Origin, local.Dir, btVector3(0, 0, 0), radius, Best, t);
                n = local.Origin + local.Dir * t;
            } else {
                const auto* capsule = static_cast<const btCapsuleShape*>(shape);
                hit = RayCapsule(local, capsule->getRadius(), capsule->getHalfHeight(), Best, t, n);
            }
            if (hit && t < Best) {
                Best = t;
                Object = obj;
                Normal = (xf.getBasis() * n).normalized();
            }
            return true;
        }
        // Meshes and anything else: Bullet's exact test on this one body.
        const btVector3 end = From + Dir * Best;
        btCollisionWorld::ClosestRayResultCallback single(From, end);
        btTransform fromXf;
        fromXf.setIdentity();
        fromXf.setOrigin(From);
        btTransform toXf;
        toXf.setIdentity();
        toXf.setOrigin(end);
        btCollisionWorld::rayTestSingle(fromXf, toXf, const_cast<btCollisionObject*>(obj),
                                        obj->getCollisionShape(), obj->getWorldTransform(), single);
        if (single.hasHit()) {
            const float t = single.m_closestHitFraction * Best;
            if (t < Best) {
                Best = t;
                Object = obj;
                Normal = single.m_hitNormalWorld.normalized();
            }
        }
        return true;
    }

    btVector3 From;
    btVector3 To;
    btVector3 Dir;
    float Length;
    float Best;
    std::uint32_t Mask;
    QueryTriggers Triggers;
    const btCollisionObject* Object = nullptr;
    btVector3 Normal{0, 0, 0};
};


// Walks a broadphase tree nearest child first and prunes every node that
// starts beyond the best hit so far (Bullet's own walk never shortens the ray).
// A node is tested against the ray once, when its parent is opened; the entry
// distance waits with it on the stack for the check against the best hit.
void ClosestRayWalk(const btDbvtNode* root, FastClosestRay& ray) {
    constexpr int MAX_STACK = 256;
    struct Pending {
        const btDbvtNode* Node;
        float Enter;
    };
    Pending stack[MAX_STACK];
    int top = 0;
    const btVector3 invDir(ray.m_rayDirectionInverse[0], ray.m_rayDirectionInverse[1],
                           ray.m_rayDirectionInverse[2]);
    float rootEnter = 0.0f;
    if (root != nullptr &&
        RayHitsBox(ray.From, invDir, root->volume.Mins(), root->volume.Maxs(), ray.Best, rootEnter)) {
        stack[top++] = {root, rootEnter};
    }
    while (top > 0) {
        const Pending next = stack[--top];
        if (next.Enter > ray.Best) {
            continue;
        }
        const btDbvtNode* node = next.Node;
        if (node->isleaf()) {
            ray.process(static_cast<const btBroadphaseProxy*>(node->data));
            continue;
        }
        if (top + 2 > MAX_STACK) {
            continue;  // cannot happen for trees of sane depth
        }
        float e0 = 0.0f;
        float e1 = 0.0f;
        const btDbvtNode* a = node->childs[0];
        const btDbvtNode* b = node->childs[1];
        const bool hitA = RayHitsBox(ray.From, invDir, a->volume.Mins(), a->volume.Maxs(), ray.Best, e0);
        const bool hitB = RayHitsBox(ray.From, invDir, b->volume.Mins(), b->volume.Maxs(), ray.Best, e1);
        // Push the farther child first so the nearer one is visited first.
        if (hitA && hitB) {
            if (e0 <= e1) {
                stack[top++] = {b, e1};
                stack[top++] = {a, e0};
            } else {
                stack[top++] = {a, e0};
                stack[top++] = {b, e1};
            }
        } else if (hitA) {
            stack[top++] = {a, e0};
        } else if (hitB) {
            stack[top++] = {b, e1};
        }
    }
}

struct SweepHit {
    const btCollisionObject* Object = nullptr;
    float Distance = 0.0f;
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};
};

// Keeps the nearest record per object.
void Record(std::vector<SweepHit>& hits, const SweepHit& hit) {
    for (auto& h : hits) {
        if (h.Object == hit.Object) {
            if (hit.Distance < h.Distance) {
                h = hit;
            }
            return;
        }
    }
    hits.push_back(hit);
}

// Where a sphere of radius r, its centre moving from p along the unit
// direction d, first touches the triangle (a, b, c), both faces, within
// `length`: the distance along d and the touched point. Worked out in closed
// form (the face's plane, then each edge as a capsule): the general convex
// cast, an iterative search per triangle, cost the camera's obstruction
// sweep against level meshes several times the rest of a small level's frame.
bool SweepSphereTriangle(const btVector3& p, const btVector3& d, float length, float r, const btVector3* tri,
                         float& distance, btVector3& point) {
    const btVector3 n0 = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
    const float area2 = n0.length();
    if (!(area2 > 1e-12f)) return false;
    btVector3 n = n0 / area2;
    float dist = n.dot(p - tri[0]);
    float dn = n.dot(d);
    if (dist < 0.0f) {  // the face turned to the sphere's side
        n = -n;
        dist = -dist;
        dn = -dn;
    }
    const auto inside = [&](const btVector3& q) {
        for (int i = 0; i < 3; ++i) {
            const btVector3& a = tri[i];
            const btVector3& b = tri[(i + 1) % 3];
            if ((b - a).cross(q - a).dot(n0) < 0.0f) return false;
        }
        return true;
    };
    // The face: the sphere meets the plane at distance r, over the triangle.
    float tFace = -1.0f;
    if (dist <= r) {
        tFace = 0.0f;
    } else if (dn < 0.0f) {
        tFace = (dist - r) / -dn;
    }
    if (tFace >= 0.0f && tFace <= length) {
        const btVector3 q = p + d * tFace - n * std::min(dist, r);
        if (inside(q)) {
            distance = tFace;
            point = q;
            return true;
        }
    }
    // The edges, each a capsule of radius r: its side, then its end spheres.
    float best = length;
    bool hit = false;
    for (int i = 0; i < 3; ++i) {
        const btVector3& a = tri[i];
        const btVector3 e = tri[(i + 1) % 3] - a;
        const btVector3 m = p - a;
        const float ee = e.dot(e);
        const float ed = e.dot(d);
        const float em = e.dot(m);
        const float qa = ee - ed * ed;
        const float qb = ee * m.dot(d) - em * ed;
        const float qc = ee * (m.dot(m) - r * r) - em * em;
        if (qa > 1e-12f) {
            float t = -1.0f;
            if (qc <= 0.0f) {
                t = 0.0f;  // starts within the edge's cylinder
            } else {
                const float disc = qb * qb - qa * qc;
                if (disc >= 0.0f && qb < 0.0f) t = (-qb - std::sqrt(disc)) / qa;
            }
            if (t >= 0.0f && t <= best) {
                const float s = (em + t * ed) / ee;
                if (s >= 0.0f && s <= 1.0f) {
                    best = t;
                    point = a + e * s;
                    hit = true;
                }
            }
        }
        // The corner at a (each corner starts one edge).
        const float b = m.dot(d);
        const float c = m.dot(m) - r * r;
        float t = -1.0f;
        if (c <= 0.0f) {
            t = 0.0f;
        } else if (b < 0.0f && b * b - c >= 0.0f) {
            t = -b - std::sqrt(b * b - c);
        }
        if (t >= 0.0f && t <= best) {
            best = t;
            point = a;
            hit = true;
        }
    }
    if (hit) distance = best;
    return hit;
}

// The nearest touch of a sweep against one triangle mesh, triangle by
// triangle as its tree hands them over (in the mesh's own space).
struct SphereMeshSweep final : btTriangleCallback {
    SphereMeshSweep(const btVector3& from, const btVector3& dir, float length, float radius)
        : From(from), Dir(dir), Length(length), Radius(radius) {}
    void processTriangle(btVector3* triangle, int, int) override {
        float t = 0.0f;
        btVector3 q;
        if (SweepSphereTriangle(From, Dir, Hit ? Best : Length, Radius, triangle, t, q) && (!Hit || t < Best)) {
            Hit = true;
            Best = t;
            Point = q;
        }
    }
    btVector3 From, Dir;
    float Length, Radius;
    bool Hit = false;
    float Best = 0.0f;
    btVector3 Point{0, 0, 0};
};

struct AllSweepHits final : btCollisionWorld::ConvexResultCallback {
    AllSweepHits(std::vector<SweepHit>& hits, float length, std::uint32_t mask, QueryTriggers triggers,
                 const btVector3& origin, const btVector3& dir, float radius)
        : Hits(hits),
          Length(length),
          Mask(mask),
          Triggers(triggers),
          Origin(origin),
          Direction(dir),
          Radius(radius, radius, radius) {
        for (int i = 0; i < 3; ++i) {
            InvDir[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
        }
    }
    // Bodies whose exact bounds, grown by the sphere's radius, the sweep's
    // centre line misses are left out before the shape test: the shape test
    // is a convex cast, and broadphase leaves (larger than the bodies) and the
    // bounds of a long slanted sweep take in many bodies it passes far from.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        float enter = 0.0f;
        if (!PassesQuery(proxy, Mask, Triggers) ||
            !RayHitsBox(Origin, InvDir, proxy->m_aabbMin - Radius, proxy->m_aabbMax + Radius, Length, enter)) {
            return false;
        }
        // Triangle meshes are swept here, in closed form; the rest by the
        // general convex cast.
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return true;
        const auto* mesh = static_cast<const btBvhTriangleMeshShape*>(shape);
        const btTransform& pose = object->getWorldTransform();
        const btVector3 from = pose.invXform(Origin);
        const btVector3 dir = pose.getBasis().transpose() * Direction;
        SphereMeshSweep sweep(from, dir, Length, Radius.x());
        const btVector3 to = from + dir * Length;
        const_cast<btBvhTriangleMeshShape*>(mesh)->performConvexcast(&sweep, from, to, -Radius, Radius);
        if (sweep.Hit) {
            const btVector3 centre = from + dir * sweep.Best;
            btVector3 normal = centre - sweep.Point;
            normal = normal.length2() > 1e-12f ? normal.normalized() : -dir;
            Record(Hits, SweepHit{object, sweep.Best, ToGlm(pose * sweep.Point), ToGlm(pose.getBasis() * normal)});
        }
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        Record(Hits, SweepHit{result.m_hitCollisionObject, result.m_hitFraction * Length,
                              ToGlm(result.m_hitPointLocal), ToGlm(normal)});
        return m_closestHitFraction;  // keep sweeping the whole length
    }
    std::vector<SweepHit>& Hits;
    float Length;
    std::uint32_t Mask;
    QueryTriggers Triggers;
    btVector3 Origin;
    btVector3 Direction;
    btVector3 InvDir;
    btVector3 Radius;
};

struct OverlapHits final : btCollisionWorld::ContactResultCallback {
    OverlapHits(std::vector<SweepHit>& hits, const btCollisionObject* self, std::uint32_t mask,
                QueryTriggers triggers, const btVector3& lo, const btVector3& hi)
        : Hits(hits), Self(self), Mask(mask), Triggers(triggers), Lo(lo), Hi(hi) {}
    // As for sweeps: exact bounds first.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(proxy, Mask, Triggers, Self) &&
               TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, Lo, Hi);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const bool selfFirst = w0->getCollisionObject() == Self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const btVector3& point = selfFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        Record(Hits, SweepHit{other, 0.0f, ToGlm(point), glm::vec3(0.0f)});
        return 0;
    }
    std::vector<SweepHit>& Hits;
    const btCollisionObject* Self;
    std::uint32_t Mask;
    QueryTriggers Triggers;
    btVector3 Lo;
    btVector3 Hi;
};

// Broadphase leaves of moving bodies are kept larger than the bodies, so a
// body walking at game speeds re-enters the tree (and is collided against it)
// every few steps instead of every step. A leaf grows by a margin all round
// and by a few steps of the body's motion ahead of it; the margin is wide
// enough for an agent jostled to and fro in a packed horde to stay inside its
// leaf for many steps (with 0.1 m a quarter of 8,000 packed agents left their
// leaves on every step). Queries and contacts test the exact bounds before
// the real shapes, so larger leaves only cost a few more broadphase pairs.
constexpr btScalar LEAF_MARGIN = 0.5f;
constexpr btScalar LEAF_LOOKAHEAD_STEPS = 30.0f;
constexpr btScalar LEAF_MAX_LOOKAHEAD = 2.0f;  // metres
// Bounds this large mean a body flew off; Bullet's own update reports it.
constexpr btScalar MAX_MOVING_EXTENT2 = 1e12f;

// While the exact bounds of a pair are apart (the broadphase keeps pairs of
// larger leaves alive longer) the narrow phase is skipped and any old contact
// points are dropped, as the narrow phase would drop them at that distance:
// the exact bounds are grown by the contact threshold, and a dynamic body's
// also cover its sweep over the step. So a body whose leaf overlaps many
// others (the player among the scenery, an agent in a horde) only pays for
// the shapes it can touch.
//
// A kinematic solid pushes a dynamic one across the ground only, and without
// friction. Kinematic bodies have no mass to give way with: a horde walked
// into a dynamic body presses it with impulses hundreds of times its weight.
// Any part of those pushes along gravity (an agent leaning over the body
// tips the normal down), and any friction along the contact planes, then
// outweighs gravity and the ground, and drives the body down through the
// ground or up onto the horde's heads. So the contact normals of such pairs
// are turned into the plane across gravity (a normal along gravity takes the
// direction between the two bodies across it), and their friction is zero.
// Without gravity there is no ground, and contacts are left as they are.
class PairDispatcher final : public btCollisionDispatcher {
public:
    explicit PairDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&Near);
    }

    void SetGravity(const btVector3& gravity) {
        m_hasUp = gravity.length2() > btScalar(1e-12);
        m_up = m_hasUp ? -gravity.normalized() : btVector3(0, 1, 0);
    }

private:
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                     const btDispatcherInfo& info) {
        const btBroadphaseProxy* p0 = pair.m_pProxy0;
        const btBroadphaseProxy* p1 = pair.m_pProxy1;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const bool dynamic0 = IsDynamicObject(o0);
        const bool dynamic1 = IsDynamicObject(o1);
        if (TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
            btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
            if (pair.m_algorithm != nullptr && dynamic0 != dynamic1 &&
                (dynamic0 ? o1 : o0)->isKinematicObject() && !IsTriggerObject(o0) && !IsTriggerObject(o1)) {
                static_cast<PairDispatcher&>(dispatcher).PushAcrossGround(pair);
            }
            return;
        }
        if (pair.m_algorithm != nullptr) {
            auto& self = static_cast<PairDispatcher&>(dispatcher);
            self.m_manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(self.m_manifolds);
            for (int i = 0; i < self.m_manifolds.size(); ++i) {
                if (self.m_manifolds[i]->getNumContacts() > 0) {
                    self.m_manifolds[i]->clearManifold();
                }
            }
        }
    }

    // The contact points of a kinematic/dynamic pair, fresh from the narrow
    // phase: normals across gravity, no friction.
    void PushAcrossGround(btBroadphasePair& pair) {
        if (!m_hasUp) {
            return;
        }
        m_manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(m_manifolds);
        for (int i = 0; i < m_manifolds.size(); ++i) {
            btPersistentManifold* m = m_manifolds[i];
            for (int k = 0; k < m->getNumContacts(); ++k) {
                btManifoldPoint& cp = m->getContactPoint(k);
                cp.m_combinedFriction = 0;
                cp.m_combinedRollingFriction = 0;
                cp.m_combinedSpinningFriction = 0;
                btVector3 across = cp.m_normalWorldOnB - m_up * m_up.dot(cp.m_normalWorldOnB);
                if (across.length2() < btScalar(1e-6)) {
                    // Straight along gravity: push apart along the line between the bodies.
                    const btVector3 apart = m->getBody0()->getWorldTransform().getOrigin() -
                                            m->getBody1()->getWorldTransform().getOrigin();
                    across = apart - m_up * m_up.dot(apart);
                    if (across.length2() < btScalar(1e-12)) {
                        btVector3 unused;
                        btPlaneSpace1(m_up, across, unused);
                    }
                }
                cp.m_normalWorldOnB = across.normalized();
                // The depth along the new normal, as the manifold's refresh
                // on the next step works it out.
                cp.m_distance1 = (cp.m_positionWorldOnA - cp.m_positionWorldOnB).dot(cp.m_normalWorldOnB);
            }
        }
    }

    btManifoldArray m_manifolds;
    btVector3 m_up{0, 1, 0};
    bool m_hasUp = false;
};

// Axis times angle of the turn from `from` to `to` (both rotations), the
// shorter way round. Bases of rotations are orthonormal, so the transpose
// stands in for the inverse.
btVector3 RotationVector(const btMatrix3x3& to, const btMatrix3x3& from) {
    btQuaternion q;
    to.timesTranspose(from).getRotation(q);
    btVector3 v(q.x(), q.y(), q.z());
    btScalar w = q.w();
    if (w < 0) {
        v = -v;
        w = -w;
    }
    const btScalar s2 = v.length2();
    // angle = 2 asin(s) for s = sin(angle / 2); the series of asin(s) / s is
    // exact to float precision for the small turns of one step (s < 0.1).
    if (s2 < btScalar(0.01)) {
        return v * (btScalar(2) + s2 * (btScalar(1) / 3 + s2 * btScalar(0.15)));
    }
    const btScalar sinHalf = btSqrt(s2);
    return v * (btScalar(2) * btAtan2(sinHalf, w) / sinHalf);
}

// Velocities of a body moved from `from` to `to` in `stepSeconds` (the turn
// taken the shorter way round).
void Motion(const btTransform& from, const btTransform& to, btScalar stepSeconds, btVector3& linear,
            btVector3& angular) {
    linear = (to.getOrigin() - from.getOrigin()) / stepSeconds;
    angular = to.getBasis() == from.getBasis() ? btVector3(0, 0, 0)
                                               : RotationVector(to.getBasis(), from.getBasis()) / stepSeconds;
}

// Velocities of a kinematic body moved from its interpolation transform to its
// world transform in `stepSeconds`.
void KinematicMotion(const btRigidBody& body, btScalar stepSeconds, btVector3& linear, btVector3& angular) {
    Motion(body.getInterpolationWorldTransform(), body.getWorldTransform(), stepSeconds, linear, angular);
}

// Bodies that move get DISABLE_DEACTIVATION when they are made, and Bullet's
// activate() then changes nothing that matters (it is a call into the library
// per move): only bodies that can sleep are woken.
void Wake(btRigidBody& body) {
    if (body.getActivationState() != DISABLE_DEACTIVATION) {
        body.activate(true);
    }
}

// Bounds of a box, capsule or sphere in any rotation, worked out as its
// shape's getAabb does, from numbers kept beside the body: a body moved every
// step then needs no visit to its shape (a separate allocation).
struct LocalBounds {
    btVector3 Half{0, 0, 0};  // half extents in the shape's own axes
    btScalar Pad = 0;         // added after turning (a sphere's radius)
    bool Known = false;

    static LocalBounds Of(const btCollisionShape& shape) {
        LocalBounds b;
        switch (shape.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                b.Half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
                b.Known = true;
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                const btScalar r = capsule.getRadius();
                b.Half = btVector3(r, r, r);
                b.Half[capsule.getUpAxis()] = r + capsule.getHalfHeight();
                b.Known = true;
                break;
            }
            case SPHERE_SHAPE_PROXYTYPE:
                b.Pad = shape.getMargin();
                b.Known = true;
                break;
            default:
                break;
        }
        return b;
    }

    void Aabb(const btTransform& t, btVector3& lo, btVector3& hi) const {
        const btMatrix3x3 absBasis = t.getBasis().absolute();
        const btVector3 extent = Half.dot3(absBasis[0], absBasis[1], absBasis[2]) + btVector3(Pad, Pad, Pad);
        lo = t.getOrigin() - extent;
        hi = t.getOrigin() + extent;
    }
};

void StoreVelocities(btRigidBody& body, const btVector3& linear, const btVector3& angular) {
    body.setLinearVelocity(linear);
    body.setAngularVelocity(angular);
    body.setInterpolationLinearVelocity(linear);
    body.setInterpolationAngularVelocity(angular);
}

// Records a kinematic body's velocities and makes its pose the start of the next step.
void StoreKinematicState(btRigidBody& body, const btVector3& linear, const btVector3& angular) {
    StoreVelocities(body, linear, angular);
    body.setInterpolationWorldTransform(body.getWorldTransform());
}

// The dynamics world with the per-step bookkeeping limited to the bodies that
// need it. Static bodies keep the bounds they got when they were placed
// (adding, enabling and SetPose refresh them), so the step never visits them.
//
// Kinematic solids that never had a pair with a dynamic solid (the walking
// agents, as a rule) are not visited either: their velocities matter to no
// solver, so they are worked out when asked for, and their leaves are placed
// when they are moved (see PhysicsWorld::MovePose). Only the bodies in
// `Stepped` (dynamic ones, and kinematic ones that ever met a dynamic one)
// get the per-step pass.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    SteppedWorld(btCollisionDispatcher* dispatcher, PairBroadphase* broadphase, btConstraintSolver* solver,
                 btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), m_broadphase(broadphase) {}

    // Enabled dynamic bodies and kinematic bodies that met one, in no
    // particular order. Bodies may join while a step runs (a pair is found).
    std::vector<btRigidBody*> Stepped;

    // Kinematic leaves were placed with their velocities (saveKinematicState,
    // one visit per body); dynamic ones move in the step and are placed here.
    void updateAabbs() override {
        const bool kinematicDone = m_kinematicLeavesPlaced;
        m_kinematicLeavesPlaced = false;
        for (std::size_t i = 0; i < Stepped.size(); ++i) {
            btRigidBody* body = Stepped[i];
            if (!kinematicDone || !body->isKinematicObject()) {
                UpdateLeaf(body, [body] { return body->getLinearVelocity(); }, m_stepSeconds);
            }
        }
    }

    // Without dynamic bodies (the usual case: agents and the player are
    // kinematic) there are no islands to build and nothing to solve.
    void solveConstraints(btContactSolverInfo& info) override {
        if (HasDynamics()) {
            btDiscreteDynamicsWorld::solveConstraints(info);
        }
    }

    // Places the body's leaf for its current transform: the tree is touched
    // only when the exact bounds leave the leaf, which then grows ahead of the
    // body's velocity (asked of `velocity()` only then).
    template <typename Velocity>
    void UpdateLeaf(btRigidBody* body, const Velocity& velocity, btScalar stepSeconds,
                    const LocalBounds* bounds = nullptr) {
        btBroadphaseProxy* proxy = body->getBroadphaseHandle();
        if (proxy == nullptr) {
            return;
        }
        // The exact bounds, grown by the contact threshold as Bullet does.
        btVector3 lo;
        btVector3 hi;
        if (bounds != nullptr && bounds->Known) {
            bounds->Aabb(body->getWorldTransform(), lo, hi);
        } else {
            body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
        }
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        lo -= threshold;
        hi += threshold;
        if (!body->isStaticOrKinematicObject() && getDispatchInfo().m_useContinuous) {
            btVector3 lo2;
            btVector3 hi2;
            body->getCollisionShape()->getAabb(body->getInterpolationWorldTransform(), lo2, hi2);
            lo.setMin(lo2 - threshold);
            hi.setMax(hi2 + threshold);
        }
        if (!((hi - lo).length2() < MAX_MOVING_EXTENT2)) {
            updateSingleAabb(body);
            return;
        }
        if (PairBroadphase::LeafContains(proxy, lo, hi)) {
            // Still inside its leaf: the tree stays as it is, only the exact
            // bounds the rays test are recorded.
            proxy->m_aabbMin = lo;
            proxy->m_aabbMax = hi;
            return;
        }
        btVector3 ahead = velocity() * (stepSeconds * LEAF_LOOKAHEAD_STEPS);
        ahead.setMax(btVector3(-LEAF_MAX_LOOKAHEAD, -LEAF_MAX_LOOKAHEAD, -LEAF_MAX_LOOKAHEAD));
        ahead.setMin(btVector3(LEAF_MAX_LOOKAHEAD, LEAF_MAX_LOOKAHEAD, LEAF_MAX_LOOKAHEAD));
        const btVector3 margin(LEAF_MARGIN, LEAF_MARGIN, LEAF_MARGIN);
        btVector3 below = ahead;  // the negative part of the lookahead per axis
        below.setMin(btVector3(0, 0, 0));
        btVector3 above = ahead;
        above.setMax(btVector3(0, 0, 0));
        const btVector3 fatLo = lo - margin + below;
        const btVector3 fatHi = hi + margin + above;
        m_broadphase->SetLeaf(proxy, fatLo, fatHi, lo, hi, getDispatcher());
    }

protected:
    void calculateSimulationIslands() override {
        if (HasDynamics()) {
            btDiscreteDynamicsWorld::calculateSimulationIslands();
        }
    }

    // Velocities of the stepped kinematic bodies from the motion since the
    // last step; Bullet's own pass visits every body in the world. Nothing
    // moves a kinematic body between here and the collision pass, so its
    // leaf is placed in the same visit.
    void saveKinematicState(btScalar stepSeconds) override {
        m_stepSeconds = stepSeconds;
        if (stepSeconds == btScalar(0)) {
            return;
        }
        m_kinematicLeavesPlaced = true;
        for (std::size_t i = 0; i < Stepped.size(); ++i) {
            btRigidBody* body = Stepped[i];
            if (!body->isKinematicObject()) {
                continue;
            }
            btVector3 linear;
            btVector3 angular;
            KinematicMotion(*body, stepSeconds, linear, angular);
            StoreKinematicState(*body, linear, angular);
            UpdateLeaf(body, [&linear] { return linear; }, stepSeconds);
        }
    }

private:
    bool HasDynamics() const { return m_nonStaticRigidBodies.size() > 0 || m_constraints.size() > 0; }

    PairBroadphase* m_broadphase;
    btScalar m_stepSeconds = 0;
    bool m_kinematicLeavesPlaced = false;
};

struct PairKey {
    std::uint64_t Lo = 0;
    std::uint64_t Hi = 0;
    auto operator<=>(const PairKey&) const = default;
};

struct PairRecord {
    PairKey Key;
    BodyId A;
    BodyId B;
    bool IsTrigger = false;
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};
};

}  // namespace

struct PhysicsWorld::Impl {
    // What a move reads and writes comes first; what only adding, removing
    // and events use comes last.
    struct Slot {
        std::unique_ptr<btRigidBody> Body;
        std::uint32_t Generation = 0;
        BodyKind Kind = BodyKind::STATIC;
        bool InUse = false;
        bool Enabled = false;
        bool HasOffset = false;
        // Kinematic bodies: the number of steps done when the interpolation
        // transform was last made the body's pose (at its first move after a
        // step), and whether the body ever had a pair with a dynamic solid.
        std::uint32_t SavedStep = 0;
        bool MetDynamic = false;
        // Lazy kinematic bodies: whether the body moved in the step counted by
        // SavedStep, and if so its pose before that step. The step's
        // velocities are worked out from them when somebody asks, so a move
        // only copies a transform.
        bool SavedMoved = false;
        // A kinematic body that stopped being stepped keeps the velocities of
        // its last stepped step in the body itself until it moves again.
        bool SavedInBody = false;
        // The shape's centre in body space. Bullet's body sits at the shape
        // centre (no compound wrapper), so poses are converted on the way in
        // and out.
        btVector3 Offset{0, 0, 0};
        LocalBounds Bounds;
        btTransform SavedFrom = btTransform::getIdentity();
        int SteppedIndex = -1;  // place in World.Stepped while in the world and stepped
        std::uint64_t UserData = 0;
        int Layer = 0;
        bool Trigger = false;
        std::unique_ptr<btCollisionShape> Shape;
        std::unique_ptr<btTriangleIndexVertexArray> MeshInterface;
        std::shared_ptr<const TriangleMeshData> MeshData;
    };

    Impl(const PhysicsLayers& layers, KinematicIndex kinematicIndex)
        : Layers(layers),
          Dispatcher(&Config),
          Broadphase(kinematicIndex == KinematicIndex::GRID ? PairBroadphase::MovingIndex::GRID
                                                            : PairBroadphase::MovingIndex::TREE),
          World(&Dispatcher, &Broadphase, &Solver, &Config) {
        Broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&Filter);
        Marks.Owner = this;
        Filter.Listener = &Marks;
        Current.reserve(RESERVED_PAIRS);
        Previous.reserve(RESERVED_PAIRS);
        Events.reserve(RESERVED_PAIRS);
        Scratch.reserve(RESERVED_HITS);
    }

    Slot* Find(BodyId id) {
        const auto index = static_cast<std::uint32_t>(id.Value & 0xFFFFFFFFu);
        const auto generation = static_cast<std::uint32_t>(id.Value >> 32);
        if (index == 0 || index > Slots.size()) {
            return nullptr;
        }
        Slot& slot = Slots[index - 1];
        return (slot.InUse && slot.Generation == generation) ? &slot : nullptr;
    }
    const Slot* Find(BodyId id) const { return const_cast<Impl*>(this)->Find(id); }

    BodyId IdOf(const btCollisionObject* obj) const {
        const int index = obj->getUserIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= Slots.size()) {
            return {};
        }
        const Slot& slot = Slots[static_cast<std::size_t>(index)];
        return BodyId{(static_cast<std::uint64_t>(slot.Generation) << 32) |
                      static_cast<std::uint64_t>(index + 1)};
    }

    void AddToWorld(Slot& slot) {
        const int group = static_cast<int>(1u << static_cast<unsigned>(slot.Layer));
        const int mask = static_cast<int>(Layers.CollisionBits(slot.Layer));
        World.addRigidBody(slot.Body.get(), group, mask);
        if (slot.Kind == BodyKind::DYNAMIC || slot.MetDynamic) {
            JoinStepped(slot);
        }
    }

    void RemoveFromWorld(Slot& slot) {
        World.removeRigidBody(slot.Body.get());
        if (slot.SteppedIndex >= 0) {
            btRigidBody* last = World.Stepped.back();
            World.Stepped[static_cast<std::size_t>(slot.SteppedIndex)] = last;
            Slots[static_cast<std::size_t>(last->getUserIndex())].SteppedIndex = slot.SteppedIndex;
            World.Stepped.pop_back();
            slot.SteppedIndex = -1;
        }
    }

    void JoinStepped(Slot& slot) {
        if (slot.SteppedIndex < 0) {
            slot.SteppedIndex = static_cast<int>(World.Stepped.size());
            World.Stepped.push_back(slot.Body.get());
        }
    }

    // Whether a kinematic body's velocities and interpolation transform are
    // kept by the step or worked out here on demand.
    static bool Lazy(const Slot& slot) { return slot.Kind == BodyKind::KINEMATIC && !slot.MetDynamic; }

    // Velocities of the last step of a lazy kinematic body: the move from its
    // saved pose to its pose, if its first move after the step before that
    // saved it; none if it was not moved before the last step.
    void LazyVelocities(const Slot& slot, btVector3& linear, btVector3& angular) const {
        if (slot.SavedStep == StepCount) {
            // Already saved after the last step: the step's motion was kept then.
            if (slot.SavedInBody) {
                linear = slot.Body->getLinearVelocity();
                angular = slot.Body->getAngularVelocity();
            } else if (slot.SavedMoved && LastStepSeconds > 0) {
                Motion(slot.SavedFrom, slot.Body->getInterpolationWorldTransform(), LastStepSeconds, linear,
                       angular);
            } else {
                linear = btVector3(0, 0, 0);
                angular = btVector3(0, 0, 0);
            }
        } else if (slot.SavedStep + 1 == StepCount && LastStepSeconds > 0) {
            KinematicMotion(*slot.Body, LastStepSeconds, linear, angular);
        } else {
            linear = btVector3(0, 0, 0);
            angular = btVector3(0, 0, 0);
        }
    }

    // Brings a lazy kinematic body to the state the per-step pass would have
    // left it in after the last step (inside a step: after this one).
    void SaveLazy(Slot& slot) {
        if (!Lazy(slot) || slot.SavedStep == StepCount) {
            return;
        }
        btRigidBody& body = *slot.Body;
        slot.SavedInBody = false;
        slot.SavedMoved = slot.SavedStep + 1 == StepCount;
        if (slot.SavedMoved) {
            slot.SavedFrom = body.getInterpolationWorldTransform();
        }
        body.setInterpolationWorldTransform(body.getWorldTransform());
        slot.SavedStep = StepCount;
    }

    // A lazy kinematic body that has just moved places its leaf now, while it
    // is at hand, instead of in the next step.
    void PlaceLazyLeaf(Slot& slot) {
        if (!Lazy(slot) || !slot.Enabled) {
            return;
        }
        const btRigidBody& b = *slot.Body;
        const btScalar seconds = LastStepSeconds;
        const auto velocity = [&b, seconds] {
            return seconds > 0
                       ? (b.getWorldTransform().getOrigin() - b.getInterpolationWorldTransform().getOrigin()) /
                             seconds
                       : btVector3(0, 0, 0);
        };
        World.UpdateLeaf(slot.Body.get(), velocity, seconds, &slot.Bounds);
    }

    // A kinematic solid met a dynamic one (its pair was just found, maybe
    // inside a step): from now on the step keeps its velocities.
    void MarkMetDynamic(btCollisionObject* obj) {
        const int index = obj->getUserIndex();
        if (index < 0 || static_cast<std::size_t>(index) >= Slots.size()) {
            return;
        }
        Slot& slot = Slots[static_cast<std::size_t>(index)];
        if (!slot.InUse || slot.Body.get() != obj || !Lazy(slot)) {
            return;
        }
        // The solver reads the body's own velocities from now on. A move made
        // since the save stays pending: the interpolation transform is kept.
        SaveLazy(slot);
        btVector3 linear;
        btVector3 angular;
        LazyVelocities(slot, linear, angular);
        StoreVelocities(*slot.Body, linear, angular);
        slot.MetDynamic = true;
        JoinStepped(slot);
    }

    // After a step: kinematic solids that are stepped but whose leaves no
    // longer overlap the leaf of any stepped dynamic body go back to being
    // lazy. Without this every agent that once came near the player (or a
    // crate) would be stepped for the rest of the level. Their pairs with
    // dynamic bodies cannot touch (exact bounds lie inside leaves) and leave
    // the cache on the next step; a leaf that meets a dynamic one again is
    // paired, and the body stepped, as on the first meeting.
    void ReleaseKinematicsApart() {
        auto& stepped = World.Stepped;
        std::size_t dynamics = 0;
        for (const btRigidBody* body : stepped) {
            dynamics += body->isKinematicObject() ? 0 : 1;
        }
        for (std::size_t i = stepped.size(); i-- > 0;) {
            btRigidBody* body = stepped[i];
            if (!body->isKinematicObject()) {
                continue;
            }
            const btBroadphaseProxy* proxy = body->getBroadphaseHandle();
            bool near = false;
            for (std::size_t d = 0; d < stepped.size() && dynamics > 0 && !near; ++d) {
                const btRigidBody* other = stepped[d];
                near = !other->isKinematicObject() && other->getBroadphaseHandle() != nullptr &&
                       proxy != nullptr && PairBroadphase::LeavesOverlap(proxy, other->getBroadphaseHandle());
            }
            if (near) {
                continue;
            }
            Slot& slot = Slots[static_cast<std::size_t>(body->getUserIndex())];
            // The step just made the body's pose its interpolation transform
            // and stored the step's velocities in it.
            slot.MetDynamic = false;
            slot.SavedStep = StepCount;
            slot.SavedMoved = false;
            slot.SavedInBody = true;
            stepped[i] = stepped.back();
            Slots[static_cast<std::size_t>(stepped[i]->getUserIndex())].SteppedIndex = static_cast<int>(i);
            stepped.pop_back();
            slot.SteppedIndex = -1;
        }
    }

    struct MetDynamicMarks final : StickyListener {
        void KinematicMeetsDynamic(btCollisionObject* kinematic) override {
            Owner->MarkMetDynamic(kinematic);
        }
        Impl* Owner = nullptr;
    };

    // Bullet's transform of a body whose object is at (position, rotation).
    static btTransform BodyTransform(const Slot& slot, glm::vec3 position, glm::quat rotation) {
        btTransform t(ToBt(glm::normalize(rotation)), ToBt(position));
        if (slot.HasOffset) {
            t.setOrigin(t.getOrigin() + t.getBasis() * slot.Offset);
        }
        return t;
    }

    // The object's position for the body's current transform.
    static btVector3 ObjectPosition(const Slot& slot) {
        const btTransform& t = slot.Body->getWorldTransform();
        return slot.HasOffset ? t.getOrigin() - t.getBasis() * slot.Offset : t.getOrigin();
    }

    void Velocities(const Slot& slot, btVector3& linear, btVector3& angular) const {
        if (Lazy(slot)) {
            LazyVelocities(slot, linear, angular);
        } else {
            linear = slot.Body->getLinearVelocity();
            angular = slot.Body->getAngularVelocity();
        }
    }

    // Linear velocities in the API are those of the object's origin; Bullet's
    // are those of the shape centre, which also moves when the body turns.
    btVector3 OriginVelocity(const Slot& slot) const {
        btVector3 linear;
        btVector3 angular;
        Velocities(slot, linear, angular);
        if (!slot.HasOffset) {
            return linear;
        }
        return linear - angular.cross(slot.Body->getWorldTransform().getBasis() * slot.Offset);
    }
    static void SetOriginVelocity(Slot& slot, const btVector3& velocity) {
        btRigidBody& b = *slot.Body;
        if (!slot.HasOffset) {
            b.setLinearVelocity(velocity);
            return;
        }
        b.setLinearVelocity(velocity +
                            b.getAngularVelocity().cross(b.getWorldTransform().getBasis() * slot.Offset));
    }

    // A static body moved outside a step gets its new bounds at once (the
    // step does not look at static bodies).
    void Refresh(Slot& slot) {
        if (slot.Kind == BodyKind::STATIC && slot.Enabled && slot.Body->getBroadphaseHandle() != nullptr) {
            World.updateSingleAabb(slot.Body.get());
        }
    }

    void DropPairs(BodyId id) {
        std::erase_if(Previous, [id](const PairRecord& p) { return p.A == id || p.B == id; });
    }

    void GatherContacts() {
        Events.clear();
        Current.clear();
        const int manifolds = Dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = Dispatcher.getManifoldByIndexInternal(i);
            const btManifoldPoint* touching = nullptr;
            for (int p = 0; p < m->getNumContacts(); ++p) {
                if (m->getContactPoint(p).getDistance() <= 0.0f) {
                    touching = &m->getContactPoint(p);
                    break;
                }
            }
            if (touching == nullptr) {
                continue;
            }
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            PairRecord rec;
            rec.IsTrigger = IsTriggerObject(o0) || IsTriggerObject(o1);
            // Trigger first, so the receiver of "something entered me" is A.
            const bool swap = rec.IsTrigger && !IsTriggerObject(o0);
            rec.A = IdOf(swap ? o1 : o0);
            rec.B = IdOf(swap ? o0 : o1);
            rec.Point = ToGlm(swap ? touching->getPositionWorldOnB() : touching->getPositionWorldOnA());
            rec.Normal = ToGlm(touching->m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
            rec.Key = PairKey{std::min(rec.A.Value, rec.B.Value), std::max(rec.A.Value, rec.B.Value)};
            Current.push_back(rec);
        }
        auto byKey = [](const PairRecord& l, const PairRecord& r) { return l.Key < r.Key; };
        std::sort(Current.begin(), Current.end(), byKey);
        Current.erase(std::unique(Current.begin(), Current.end(),
                                  [](const PairRecord& l, const PairRecord& r) { return l.Key == r.Key; }),
                      Current.end());
        // Previous is sorted too: walk both for entered and left pairs.
        std::size_t c = 0;
        std::size_t p = 0;
        while (c < Current.size() || p < Previous.size()) {
            if (p == Previous.size() || (c < Current.size() && Current[c].Key < Previous[p].Key)) {
                Emit(Current[c++], ContactPhase::ENTER);
            } else if (c == Current.size() || Previous[p].Key < Current[c].Key) {
                Emit(Previous[p++], ContactPhase::EXIT);
            } else {
                ++c;
                ++p;
            }
        }
        std::swap(Current, Previous);
    }

    void Emit(const PairRecord& rec, ContactPhase phase) {
        ContactEvent e;
        e.A = rec.A;
        e.B = rec.B;
        const Slot* a = Find(rec.A);
        const Slot* b = Find(rec.B);
        e.UserDataA = a != nullptr ? a->UserData : 0;
        e.UserDataB = b != nullptr ? b->UserData : 0;
        e.Phase = phase;
        e.IsTrigger = rec.IsTrigger;
        if (phase == ContactPhase::ENTER) {
            e.Point = rec.Point;
            e.Normal = rec.Normal;
        }
        Events.push_back(e);
    }

    PhysicsLayers Layers;
    btDefaultCollisionConfiguration Config;
    PairDispatcher Dispatcher;
    PairBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    SteppedWorld World;
    PairFilter Filter;
    MetDynamicMarks Marks;
    std::uint32_t StepCount = 0;  // steps done with a positive duration
    btScalar LastStepSeconds = 0;
    std::vector<Slot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    std::vector<PairRecord> Current;
    std::vector<PairRecord> Previous;
    std::vector<ContactEvent> Events;
    mutable std::vector<SweepHit> Scratch;
};

PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers, glm::vec3 gravity, KinematicIndex kinematicIndex)
    : m_impl(std::make_unique<Impl>(layers, kinematicIndex)) {
    m_impl->World.setGravity(ToBt(gravity));
    m_impl->Dispatcher.SetGravity(ToBt(gravity));
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& slot : m_impl->Slots) {
        if (slot.InUse && slot.Enabled) {
            m_impl->RemoveFromWorld(slot);
        }
    }
}

BodyId PhysicsWorld::AddBody(const BodyDesc& desc) {
    if (desc.Layer < 0 || desc.Layer >= PhysicsLayers::MAX_LAYERS) {
        return {};
    }
    if (desc.Kind == BodyKind::DYNAMIC && !(desc.Mass > 0.0f)) {
        return {};
    }
    Impl::Slot fresh;
    const ShapeDesc& s = desc.Shape;
    std::unique_ptr<btCollisionShape> shape;
    switch (s.Type) {
        case ShapeType::BOX:
            shape = std::make_unique<btBoxShape>(ToBt(glm::max(s.HalfExtents, glm::vec3(MIN_EXTENT))));
            break;
        case ShapeType::SPHERE:
            shape = std::make_unique<btSphereShape>(std::max(s.Radius, MIN_EXTENT));
            break;
        case ShapeType::CAPSULE: {
            const float radius = std::max(s.Radius, MIN_EXTENT);
            shape = std::make_unique<btCapsuleShape>(radius, std::max(s.Height - 2.0f * radius, 0.0f));
            break;
        }
        case ShapeType::TRIANGLE_MESH: {
            if (desc.Kind == BodyKind::DYNAMIC || !s.Mesh || s.Mesh->Indices.size() < 3 ||
                s.Mesh->Indices.size() % 3 != 0 || s.Mesh->Vertices.empty()) {
                return {};
            }
            const auto vertexCount = s.Mesh->Vertices.size();
            for (const std::uint32_t index : s.Mesh->Indices) {
                if (index >= vertexCount) {
                    return {};
                }
            }
            fresh.MeshData = s.Mesh;
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(s.Mesh->Indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.Mesh->Indices.data());
            part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(std::uint32_t));
            part.m_numVertices = static_cast<int>(vertexCount);
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.Mesh->Vertices.data());
            part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            fresh.MeshInterface = std::make_unique<btTriangleIndexVertexArray>();
            fresh.MeshInterface->addIndexedMesh(part, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(fresh.MeshInterface.get(), true);
            break;
        }
    }
    if (s.Center != glm::vec3(0.0f) && s.Type != ShapeType::TRIANGLE_MESH) {
        fresh.Offset = ToBt(s.Center);
        fresh.HasOffset = true;
    }

    const float mass = desc.Kind == BodyKind::DYNAMIC ? desc.Mass : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) {
        shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
    info.m_startWorldTransform = Impl::BodyTransform(fresh, desc.Position, desc.Rotation);
    info.m_friction = desc.Friction;
    info.m_restitution = desc.Restitution;
    info.m_linearDamping = desc.LinearDamping;
    info.m_angularDamping = desc.AngularDamping;
    fresh.Body = std::make_unique<btRigidBody>(info);
    fresh.Shape = std::move(shape);

    int flags = fresh.Body->getCollisionFlags();
    if (desc.Kind == BodyKind::KINEMATIC) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    if (desc.IsTrigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    fresh.Body->setCollisionFlags(flags);
    if (desc.Kind != BodyKind::STATIC) {
        // Agents and the player move every step; sleeping would only hide their triggers.
        fresh.Body->setActivationState(DISABLE_DEACTIVATION);
    }
    if (desc.Kind == BodyKind::DYNAMIC && desc.FreezeRotation) {
        fresh.Body->setAngularFactor(btVector3(0, 0, 0));
    }

    std::uint32_t index = 0;
    if (!m_impl->FreeSlots.empty()) {
        index = m_impl->FreeSlots.back();
        m_impl->FreeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_impl->Slots.size());
        m_impl->Slots.emplace_back();
    }
    Impl::Slot& slot = m_impl->Slots[index];
    fresh.Generation = slot.Generation + 1;
    fresh.UserData = desc.UserData;
    fresh.Layer = desc.Layer;
    fresh.Kind = desc.Kind;
    fresh.Trigger = desc.IsTrigger;
    fresh.Enabled = true;
    fresh.InUse = true;
    fresh.Body->setUserIndex(static_cast<int>(index));
    fresh.SavedStep = m_impl->StepCount;
    fresh.Bounds = LocalBounds::Of(*fresh.Shape);
    slot = std::move(fresh);
    m_impl->AddToWorld(slot);
    ++m_bodyCount;
    return BodyId{(static_cast<std::uint64_t>(slot.Generation) << 32) |
                  static_cast<std::uint64_t>(index + 1)};
}

bool PhysicsWorld::RemoveBody(BodyId body) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return false;
    }
    if (slot->Enabled) {
        m_impl->RemoveFromWorld(*slot);
    }
    m_impl->DropPairs(body);
    const std::uint32_t generation = slot->Generation;
    *slot = Impl::Slot{};
    slot->Generation = generation;
    m_impl->FreeSlots.push_back(static_cast<std::uint32_t>(body.Value & 0xFFFFFFFFu) - 1);
    --m_bodyCount;
    return true;
}

bool PhysicsWorld::Contains(BodyId body) const {
    return m_impl->Find(body) != nullptr;
}

void PhysicsWorld::SetEnabled(BodyId body, bool enabled) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr || slot->Enabled == enabled) {
        return;
    }
    slot->Enabled = enabled;
    if (enabled) {
        m_impl->AddToWorld(*slot);
    } else {
        m_impl->RemoveFromWorld(*slot);
        m_impl->DropPairs(body);
    }
}

bool PhysicsWorld::IsEnabled(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr && slot->Enabled;
}

void PhysicsWorld::SetPose(BodyId body, glm::vec3 position, glm::quat rotation) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return;
    }
    const btTransform t = Impl::BodyTransform(*slot, position, rotation);
    slot->Body->setWorldTransform(t);
    slot->Body->setInterpolationWorldTransform(t);
    if (slot->Kind == BodyKind::STATIC) {
        m_impl->Refresh(*slot);
        return;
    }
    if (slot->Kind == BodyKind::KINEMATIC) {
        slot->Body->setLinearVelocity(btVector3(0, 0, 0));
        slot->Body->setAngularVelocity(btVector3(0, 0, 0));
        slot->SavedStep = m_impl->StepCount;
        slot->SavedMoved = false;
        slot->SavedInBody = false;
    }
    if (slot->Enabled && slot->Body->getBroadphaseHandle() != nullptr) {
        m_impl->World.updateSingleAabb(slot->Body.get());
    }
    slot->Body->activate(true);
}

BodyPose PhysicsWorld::GetPose(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return {};
    }
    return BodyPose{ToGlm(Impl::ObjectPosition(*slot)), ToGlm(slot->Body->getWorldTransform().getRotation())};
}

void PhysicsWorld::MovePosition(BodyId body, glm::vec3 position) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return;
    }
    // Only the world transform changes: a kinematic body's velocity comes
    // from the old interpolation transform to this one.
    m_impl->SaveLazy(*slot);
    btTransform& t = slot->Body->getWorldTransform();
    t.setOrigin(slot->HasOffset ? ToBt(position) + t.getBasis() * slot->Offset : ToBt(position));
    if (slot->Kind == BodyKind::STATIC) {
        m_impl->Refresh(*slot);
        return;
    }
    if (slot->Kind == BodyKind::DYNAMIC) {
        slot->Body->setInterpolationWorldTransform(t);
    }
    m_impl->PlaceLazyLeaf(*slot);
    Wake(*slot->Body);
}

void PhysicsWorld::MoveRotation(BodyId body, glm::quat rotation) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return;
    }
    MovePose(body, ToGlm(Impl::ObjectPosition(*slot)), rotation);
}

void PhysicsWorld::MovePose(BodyId body, glm::vec3 position, glm::quat rotation) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return;
    }
    m_impl->SaveLazy(*slot);
    // Written in place: setWorldTransform also bumps a revision number that
    // lies on a cache line of its own and that nothing here reads.
    slot->Body->getWorldTransform() = Impl::BodyTransform(*slot, position, rotation);
    if (slot->Kind == BodyKind::STATIC) {
        m_impl->Refresh(*slot);
        return;
    }
    if (slot->Kind == BodyKind::DYNAMIC) {
        slot->Body->setInterpolationWorldTransform(slot->Body->getWorldTransform());
        slot->Body->setAngularVelocity(btVector3(0, 0, 0));
    }
    m_impl->PlaceLazyLeaf(*slot);
    Wake(*slot->Body);
}

void PhysicsWorld::MovePoses(std::span<const PoseMove> moves) {
    // Six moves ahead the body's slot is fetched, four ahead its Bullet body
    // (whose address the slot holds), two ahead its broadphase proxy (whose
    // address the body holds): each fetch finds the address it needs already
    // at hand.
    constexpr std::size_t SLOT_AHEAD = 6;
    constexpr std::size_t BODY_AHEAD = 4;
    constexpr std::size_t PROXY_AHEAD = 2;
    auto& slots = m_impl->Slots;
    const auto slotOf = [&slots](BodyId id) -> const Impl::Slot* {
        const auto index = static_cast<std::uint32_t>(id.Value & 0xFFFFFFFFu);
        return index != 0 && index <= slots.size() ? &slots[index - 1] : nullptr;
    };
    const std::size_t n = moves.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + SLOT_AHEAD < n) {
            if (const Impl::Slot* s = slotOf(moves[i + SLOT_AHEAD].Body)) {
                __builtin_prefetch(s);
                __builtin_prefetch(reinterpret_cast<const char*>(s) + 64);
            }
        }
        if (i + BODY_AHEAD < n) {
            if (const Impl::Slot* s = slotOf(moves[i + BODY_AHEAD].Body); s != nullptr && s->Body) {
                // World and interpolation transforms, then the proxy and flags.
                const char* b = reinterpret_cast<const char*>(s->Body.get());
                __builtin_prefetch(b, 1);
                __builtin_prefetch(b + 64, 1);
                __builtin_prefetch(b + 128, 1);
                __builtin_prefetch(b + 192);
            }
        }
        if (i + PROXY_AHEAD < n) {
            if (const Impl::Slot* s = slotOf(moves[i + PROXY_AHEAD].Body); s != nullptr && s->Body) {
                if (const btBroadphaseProxy* proxy = s->Body->getBroadphaseHandle()) {
                    __builtin_prefetch(proxy, 1);
                    __builtin_prefetch(reinterpret_cast<const char*>(proxy) + 64, 1);
                }
            }
        }
        MovePose(moves[i].Body, moves[i].Position, moves[i].Rotation);
    }
}

void PhysicsWorld::SetLinearVelocity(BodyId body, glm::vec3 velocity) {
    if (Impl::Slot* slot = m_impl->Find(body); slot != nullptr && slot->Kind == BodyKind::DYNAMIC) {
        Impl::SetOriginVelocity(*slot, ToBt(velocity));
        slot->Body->activate(true);
    }
}

glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr ? ToGlm(m_impl->OriginVelocity(*slot)) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId body, glm::vec3 velocity) {
    if (Impl::Slot* slot = m_impl->Find(body); slot != nullptr && slot->Kind == BodyKind::DYNAMIC) {
        const btVector3 origin = m_impl->OriginVelocity(*slot);
        slot->Body->setAngularVelocity(ToBt(velocity));
        Impl::SetOriginVelocity(*slot, origin);
        slot->Body->activate(true);
    }
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr) {
        return glm::vec3(0.0f);
    }
    btVector3 linear;
    btVector3 angular;
    m_impl->Velocities(*slot, linear, angular);
    return ToGlm(angular);
}

void PhysicsWorld::SetDamping(BodyId body, float linear, float angular) {
    if (Impl::Slot* slot = m_impl->Find(body); slot != nullptr) {
        slot->Body->setDamping(linear, angular);
    }
}

void PhysicsWorld::SetFreezeRotation(BodyId body, bool freeze) {
    if (Impl::Slot* slot = m_impl->Find(body); slot != nullptr && slot->Kind == BodyKind::DYNAMIC) {
        slot->Body->setAngularFactor(freeze ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
    }
}

void PhysicsWorld::SetUserData(BodyId body, std::uint64_t userData) {
    if (Impl::Slot* slot = m_impl->Find(body); slot != nullptr) {
        slot->UserData = userData;
    }
}

std::uint64_t PhysicsWorld::GetUserData(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr ? slot->UserData : 0;
}

bool PhysicsWorld::SetLayer(BodyId body, int layer) {
    Impl::Slot* slot = m_impl->Find(body);
    if (slot == nullptr || layer < 0 || layer >= PhysicsLayers::MAX_LAYERS) {
        return false;
    }
    if (slot->Layer == layer) {
        return true;
    }
    slot->Layer = layer;
    if (slot->Enabled) {
        m_impl->RemoveFromWorld(*slot);
        m_impl->AddToWorld(*slot);
    }
    return true;
}

int PhysicsWorld::GetLayer(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr ? slot->Layer : PhysicsLayers::INVALID_LAYER;
}

BodyKind PhysicsWorld::GetKind(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr ? slot->Kind : BodyKind::STATIC;
}

bool PhysicsWorld::IsTrigger(BodyId body) const {
    const Impl::Slot* slot = m_impl->Find(body);
    return slot != nullptr && slot->Trigger;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) const {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || mask.Bits == 0) {
        return std::nullopt;
    }
    const glm::vec3 dir = direction / length;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * maxDistance);
    FastClosestRay callback(from, to, maxDistance, mask.Bits, triggers);
    // Fixed set first: level geometry tends to give an early bound.
    ClosestRayWalk(m_impl->Broadphase.Root(PairBroadphase::FIXED), callback);
    if (m_impl->Broadphase.KinematicIndex() == PairBroadphase::MovingIndex::GRID) {
        struct Visitor final : PairBroadphase::RayVisitor {
            explicit Visitor(FastClosestRay& ray) : Ray(ray) {}
            btScalar Limit() const override { return Ray.Best; }
            void Visit(const btBroadphaseProxy* proxy) override { Ray.process(proxy); }
            FastClosestRay& Ray;
        } visitor(callback);
        m_impl->Broadphase.MovingAlongRay(from, ToBt(dir), visitor);
    } else {
        ClosestRayWalk(m_impl->Broadphase.Root(PairBroadphase::MOVING), callback);
    }
    ClosestRayWalk(m_impl->Broadphase.Root(PairBroadphase::ACTIVE), callback);
    if (callback.Object == nullptr) {
        return std::nullopt;
    }
    RaycastHit hit;
    hit.Distance = callback.Best;
    hit.Point = origin + dir * callback.Best;
    hit.Normal = ToGlm(callback.Normal);
    hit.Body = m_impl->IdOf(callback.Object);
    hit.UserData = GetUserData(hit.Body);
    return hit;
}

std::size_t PhysicsWorld::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                        float maxDistance, LayerMask mask, std::span<RaycastHit> out,
                                        QueryTriggers triggers) const {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(radius > 0.0f) || maxDistance < 0.0f || mask.Bits == 0 || out.empty()) {
        return 0;
    }
    const glm::vec3 dir = direction / length;
    auto& hits = m_impl->Scratch;
    hits.clear();

    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
    const btVector3 pad(radius, radius, radius);
    OverlapHits startOverlaps(hits, &probe, mask.Bits, triggers, ToBt(origin) - pad, ToBt(origin) + pad);
    m_impl->World.contactTest(&probe, startOverlaps);
    for (auto& h : hits) {
        h.Normal = -dir;
    }

    if (maxDistance > 0.0f) {
        const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
        const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
        AllSweepHits sweep(hits, maxDistance, mask.Bits, triggers, ToBt(origin), ToBt(dir), radius);
        m_impl->World.convexSweepTest(&sphere, from, to, sweep);
    }

    // Ties (every body overlapping at the start) go by body, not by the
    // order the broadphase happened to offer them in.
    std::sort(hits.begin(), hits.end(), [](const SweepHit& a, const SweepHit& b) {
        return a.Distance < b.Distance ||
               (a.Distance == b.Distance && a.Object->getUserIndex() < b.Object->getUserIndex());
    });
    const std::size_t count = std::min(hits.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const BodyId id = m_impl->IdOf(hits[i].Object);
        out[i] = RaycastHit{hits[i].Point, hits[i].Normal, hits[i].Distance, id, GetUserData(id)};
    }
    return count;
}

std::size_t PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, LayerMask mask, std::span<BodyId> out,
                                        QueryTriggers triggers) const {
    if (!(radius > 0.0f) || mask.Bits == 0 || out.empty()) {
        return 0;
    }
    auto& hits = m_impl->Scratch;
    hits.clear();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    const btVector3 pad(radius, radius, radius);
    OverlapHits overlaps(hits, &probe, mask.Bits, triggers, ToBt(center) - pad, ToBt(center) + pad);
    m_impl->World.contactTest(&probe, overlaps);
    const std::size_t count = std::min(hits.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = m_impl->IdOf(hits[i].Object);
    }
    return count;
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f)) {
        m_impl->Events.clear();
        return;
    }
    // Counted first, so that inside the step a lazy kinematic body's pose is
    // already the one of this step (see Impl::SaveLazy).
    ++m_impl->StepCount;
    m_impl->LastStepSeconds = dt;
    m_impl->World.stepSimulation(dt, 0, dt);
    m_impl->ReleaseKinematicsApart();
    m_impl->GatherContacts();
}

std::span<const ContactEvent> PhysicsWorld::Events() const {
    return m_impl->Events;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    m_impl->World.setGravity(ToBt(gravity));
    m_impl->Dispatcher.SetGravity(ToBt(gravity));
}

const PhysicsLayers& PhysicsWorld::Layers() const {
    return m_impl->Layers;
}

}  // namespace bt::physics
