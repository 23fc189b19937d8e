#include "host/Scene.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "host/Engine.h"
#include "host/InlineVector.h"
#include "host/Layers.h"
#include "host/Log.h"
#include "host/Resources.h"
#include "host/Template.h"

namespace bt {

struct BuildState {
    std::string file;
    struct Bind {
        Component* component;
        const nlohmann::json* fields;
        std::string where;
        std::shared_ptr<BindContext> ctx;
    };
    std::vector<Bind> binds;
    // Every component the build made or overrode, with where it is named in
    // errors (the latest listing: a scene's override of a template's one).
    struct Made {
        Component* component;
        std::string where;
    };
    std::vector<Made> made;
    std::vector<SceneObject*> created;
    std::shared_ptr<BindContext> ctx;
    int depth = 0;
};

// Order of the heap of callers joining a running pass: the earliest on top.
bool Scene::JoinsLater(const Caller& a, const Caller& b) { return a.order > b.order; }

Scene::Scene(Engine* engine) : m_engine(engine) {
    m_components.reserve(4096);
    for (CallerList* list : {&m_physicsStepCallers, &m_frameCallers, &m_lateFrameCallers}) {
        list->callers.reserve(1024);
        list->returning.reserve(1024);
        list->joining.reserve(1024);
    }
    m_pendingFirstFrame.reserve(1024);
    m_typeMatches.reserve(32);
}

Scene::~Scene() { DestroyAll(); }

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(this, std::move(name));
    SceneObject* raw = obj.get();
    raw->m_id = m_nextId++;
    m_objects.push_back(std::move(obj));
    if (parent != nullptr) raw->GetTransform().SetParent(parent, false);
    return raw;
}

void Scene::OnComponentAttached(Component* c) {
    m_components.push_back(c);
    c->m_order = m_nextOrder++;
    // The newest component comes last in creation order. The lists of those
    // coming back get the same room, so waking a whole pool allocates nothing.
    for (CallerList* list : {&m_physicsStepCallers, &m_frameCallers, &m_lateFrameCallers}) {
        list->callers.push_back(Caller{c->m_order, c});
        const size_t room = list->callers.capacity();
        if (list->returning.capacity() < room) list->returning.reserve(room);
        if (list->joining.capacity() < room) list->joining.reserve(room);
    }
    if (m_building > 0) {
        m_builtComponents.push_back(c);
        return;
    }
    if (c->Owner()->ActiveInHierarchy()) Activate(c);
}

void Scene::Activate(Component* c) {
    if (m_building > 0 || c->m_destroyed) return;
    if (!c->m_created) {
        c->m_created = true;
        c->OnCreate();
        if (c->m_destroyed || !c->Owner()->ActiveInHierarchy()) return;
    }
    if (c->m_enabled && !c->m_enabledCalled) {
        c->m_enabledCalled = true;
        Unpark(c);
        c->OnEnable();
        if (!c->m_started && !c->m_awaitingFirstFrame) {
            c->m_awaitingFirstFrame = true;
            m_pendingFirstFrame.push_back(c);
        }
    }
}

void Scene::Deactivate(Component* c, bool objectDeactivated) {
    if (c->m_enabledCalled) {
        c->m_enabledCalled = false;
        c->OnDisable();
    }
    if (objectDeactivated) m_engine->Routines().StopAll(c);
}

void Scene::OnActiveChanged(SceneObject* obj, bool nowActive) {
    // A stable copy of the list: a callback may remove its own component (a
    // second singleton does) or others, which must not make the walk skip
    // the next one. Components a callback adds are created when attached.
    InlineVector<Handle<Component>, 16> components;
    for (const auto& c : obj->m_components) components.push_back(Handle<Component>(c.get()));
    for (const Handle<Component>& h : components) {
        Component* c = h.Get();
        if (c == nullptr || c->Owner() != obj) continue;  // removed by an earlier callback
        if (nowActive) {
            if (!obj->ActiveInHierarchy()) break;
            Activate(c);
        } else {
            Deactivate(c, true);
        }
    }
}

void Scene::OnEnabledChanged(Component* c) {
    if (!c->Owner()->ActiveInHierarchy()) return;
    if (c->m_enabled) {
        Activate(c);
    } else {
        Deactivate(c, false);
    }
}

// ---- building from data -----------------------------------------------------

namespace {

std::string ObjPath(const std::string& parentPath, const std::string& name) {
    return parentPath.empty() ? name : parentPath + "/" + name;
}

std::string ReadPlacement(SceneObject* obj, const nlohmann::json& j) {
    auto vec = [&](const char* key, glm::vec3& out) -> std::string {
        if (!j.contains(key)) return {};
        const auto& v = j[key];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            return std::string("'") + key + "': expected an array of 3 numbers";
        }
        out = glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        return {};
    };
    glm::vec3 p(0.0f), r(0.0f), s(1.0f);
    std::string err = vec("position", p);
    if (err.empty()) err = vec("rotation", r);
    if (err.empty()) err = vec("scale", s);
    if (!err.empty()) return err;
    Transform& t = obj->GetTransform();
    if (j.contains("position")) t.SetLocalPosition(p);
    if (j.contains("rotation")) t.SetLocalRotation(EulerDegrees(r));
    if (j.contains("scale")) t.SetLocalScale(s);
    return {};
}

const char* const OBJECT_KEYS[] = {"name",     "tag",        "layer",    "active",   "position", "rotation",
                                   "scale",    "persistent", "components", "children", "template"};

}  // namespace

SceneObject* Scene::BuildObject(const nlohmann::json& j, Transform* parent, const std::string& parentPath,
                                BuildState& st, std::string& err) {
    if (!j.is_object()) {
        err = st.file + ": object under '" + parentPath + "': expected a JSON object";
        return nullptr;
    }
    if (++st.depth > 64) {
        err = st.file + ": objects nested too deeply under '" + parentPath + "'";
        return nullptr;
    }
    for (const auto& [key, v] : j.items()) {
        if (std::find(std::begin(OBJECT_KEYS), std::end(OBJECT_KEYS), key) == std::end(OBJECT_KEYS)) {
            err = st.file + ": object under '" + parentPath + "': unknown key '" + key + "'";
            return nullptr;
        }
    }
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    const std::string where = st.file + ": object '" + ObjPath(parentPath, name) + "'";

    SceneObject* obj = nullptr;
    std::string childPathBase;
    if (j.contains("template")) {
        if (!j["template"].is_string()) {
            err = where + ": 'template': expected a template name";
            return nullptr;
        }
        const std::string tname = j["template"].get<std::string>();
        const Template* t = m_engine->Templates().Find(tname);
        if (t == nullptr) {
            err = where + ": no template named '" + tname + "'";
            return nullptr;
        }
        // The instance gets a build state of its own: its references are
        // relative to its root.
        BuildState inner;
        inner.file = t->File();
        auto ctx = std::make_shared<BindContext>(*st.ctx);
        inner.ctx = ctx;
        obj = BuildObject(t->Root(), parent, "", inner, err);
        for (auto* o : inner.created) st.created.push_back(o);
        if (obj == nullptr) return nullptr;
        SceneObject* root = obj;
        ctx->findObject = [root](std::string_view path) -> SceneObject* {
            if (path.empty() || path == ".") return root;
            Transform* t2 = root->GetTransform().Find(path);
            return t2 ? t2->Owner() : nullptr;
        };
        for (auto& b : inner.binds) st.binds.push_back(std::move(b));
        for (auto& m : inner.made) st.made.push_back(std::move(m));
        if (!name.empty()) obj->SetName(name);
    } else {
        if (name.empty()) {
            err = st.file + ": object under '" + parentPath + "': needs a \"name\"";
            return nullptr;
        }
        obj = CreateObject(name, parent);
        st.created.push_back(obj);
    }

    if (j.contains("tag")) {
        if (!j["tag"].is_string()) {
            err = where + ": 'tag': expected a string";
            return nullptr;
        }
        obj->SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("layer")) {
        const auto& l = j["layer"];
        int layer = l.is_string() ? Layers::NameToLayer(l.get<std::string>()) : l.is_number_integer() ? l.get<int>() : -1;
        if (layer < 0 || layer >= Layers::COUNT) {
            err = where + ": 'layer': unknown layer " + l.dump();
            return nullptr;
        }
        obj->SetLayer(layer);
    }
    std::string perr = ReadPlacement(obj, j);
    if (!perr.empty()) {
        err = where + ": " + perr;
        return nullptr;
    }
    if (j.contains("persistent")) {
        if (!j["persistent"].is_boolean()) {
            err = where + ": 'persistent': expected true or false";
            return nullptr;
        }
        if (j["persistent"].get<bool>()) obj->m_persistent = true;
    }
    if (j.contains("components")) {
        if (!j["components"].is_array()) {
            err = where + ": 'components': expected an array";
            return nullptr;
        }
        for (const auto& cj : j["components"]) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                err = where + ": a component needs a \"type\"";
                return nullptr;
            }
            const std::string type = cj["type"].get<std::string>();
            const std::string cwhere = where + " component '" + type + "'";
            for (const auto& [key, v] : cj.items()) {
                if (key != "type" && key != "fields" && key != "enabled") {
                    err = cwhere + ": unknown key '" + key + "'";
                    return nullptr;
                }
            }
            const ClassInfo* info = ComponentRegistry::Global().Find(type);
            if (info == nullptr) {
                err = cwhere + ": unknown component type";
                return nullptr;
            }
            // On a template instance a listed component overrides the fields
            // of the one the template already has.
            Component* c = nullptr;
            if (j.contains("template")) {
                for (const auto& existing : obj->Components()) {
                    if (existing->TypeName() == type) {
                        c = existing.get();
                        break;
                    }
                }
            }
            if (c == nullptr) c = obj->AttachComponent(info->create(), type);
            st.made.push_back({c, cwhere});
            if (cj.contains("enabled")) {
                if (!cj["enabled"].is_boolean()) {
                    err = cwhere + ": 'enabled': expected true or false";
                    return nullptr;
                }
                c->m_enabled = cj["enabled"].get<bool>();
            }
            if (cj.contains("fields")) st.binds.push_back({c, &cj["fields"], cwhere, st.ctx});
        }
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            err = where + ": 'children': expected an array";
            return nullptr;
        }
        const std::string path = ObjPath(parentPath, obj->Name());
        for (const auto& child : j["children"]) {
            if (BuildObject(child, &obj->GetTransform(), path, st, err) == nullptr) return nullptr;
        }
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) {
            err = where + ": 'active': expected true or false";
            return nullptr;
        }
        obj->SetActive(j["active"].get<bool>());
    }
    --st.depth;
    return obj;
}

std::string Scene::BuildFromJson(const nlohmann::json& objects, const std::string& file,
                                 std::vector<SceneObject*>* roots) {
    if (!objects.is_array()) return file + ": \"objects\" must be an array";
    BuildState st;
    st.file = file;
    st.ctx = std::make_shared<BindContext>();
    std::vector<SceneObject*> built;
    st.ctx->findObject = [&built](std::string_view path) -> SceneObject* {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        for (SceneObject* r : built) {
            if (r->Name() != head) continue;
            if (slash == std::string_view::npos) return r;
            Transform* t = r->GetTransform().Find(path.substr(slash + 1));
            if (t != nullptr) return t->Owner();
        }
        return nullptr;
    };
    st.ctx->findTemplate = [this](std::string_view n) { return m_engine->Templates().Find(n); };
    st.ctx->findResource = [this](std::type_index type, std::string_view n) {
        return m_engine->GetResources().LoadAny(type, n);
    };
    ++m_building;
    std::string err;
    for (const auto& j : objects) {
        SceneObject* r = BuildObject(j, nullptr, "", st, err);
        if (r == nullptr) break;
        built.push_back(r);
    }
    if (err.empty()) err = BindAll(st);
    FinishBuild(st, nullptr, !err.empty());
    if (!err.empty()) return err;
    if (roots != nullptr) *roots = built;
    return {};
}

// Binds every recorded field set, then checks that every required field of
// every component made was given and resolved; "" or the first fault.
std::string Scene::BindAll(BuildState& st) {
    for (auto& b : st.binds) {
        std::string ferr =
            BindFields(b.component, ComponentRegistry::Global().Find(b.component->TypeName())->fields, *b.fields, *b.ctx);
        if (!ferr.empty()) return b.where + " " + ferr;
    }
    // The field names each component was given, over all its listings.
    std::unordered_map<const Component*, std::vector<std::string_view>> given;
    for (const auto& b : st.binds) {
        auto& names = given[b.component];
        for (const auto& [key, v] : b.fields->items()) names.push_back(key);
    }
    std::unordered_map<const Component*, size_t> lastListing;
    for (size_t i = 0; i < st.made.size(); ++i) lastListing[st.made[i].component] = i;
    static const std::vector<std::string_view> none;
    for (size_t i = 0; i < st.made.size(); ++i) {
        Component* c = st.made[i].component;
        if (lastListing[c] != i) continue;  // overridden later: named there
        const ClassInfo* info = ComponentRegistry::Global().Find(c->TypeName());
        if (info == nullptr) continue;
        auto it = given.find(c);
        std::string ferr = CheckRequiredFields(c, info->fields, it == given.end() ? none : it->second);
        if (!ferr.empty()) return st.made[i].where + " " + ferr;
    }
    return {};
}

// Ends a build: on failure everything it made goes (nothing half-built
// stays), otherwise the new components get their creation steps in order.
void Scene::FinishBuild(BuildState& st, Transform* parent, bool failed) {
    --m_building;
    std::vector<Component*> toActivate;
    toActivate.swap(m_builtComponents);
    if (failed) {
        for (SceneObject* o : st.created) {
            const Transform* p = o->GetTransform().Parent();
            if (!o->IsDestroyed() && (p == nullptr || p == parent)) DestroyObjectNow(o);
        }
        return;
    }
    for (Component* c : toActivate) {
        if (c->Owner()->ActiveInHierarchy()) Activate(c);
    }
}

SceneObject* Scene::BuildTree(const nlohmann::json& j, Transform* parent, const std::string& file,
                              const glm::vec3* position, const glm::quat* rotation, std::string& err) {
    BuildState st;
    st.file = file;
    auto ctx = std::make_shared<BindContext>();
    st.ctx = ctx;
    ctx->findTemplate = [this](std::string_view n) { return m_engine->Templates().Find(n); };
    ctx->findResource = [this](std::type_index type, std::string_view n) {
        return m_engine->GetResources().LoadAny(type, n);
    };
    ++m_building;
    SceneObject* root = BuildObject(j, parent, "", st, err);
    if (root != nullptr) {
        ctx->findObject = [root](std::string_view path) -> SceneObject* {
            if (path.empty() || path == ".") return root;
            Transform* t = root->GetTransform().Find(path);
            return t ? t->Owner() : nullptr;
        };
        if (position != nullptr) root->GetTransform().SetPosition(*position);
        if (rotation != nullptr) root->GetTransform().SetRotation(*rotation);
        err = BindAll(st);
    }
    FinishBuild(st, parent, !err.empty());
    return err.empty() ? root : nullptr;
}

SceneObject* Scene::Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent) {
    std::string err;
    SceneObject* root = BuildTree(t.Root(), parent, t.File(), &position, &rotation, err);
    if (root == nullptr) {
        // Templates are validated when they load; this is a data fault.
        Log::Error("cannot instantiate template '" + t.Name() + "': " + err);
    }
    return root;
}

// ---- destruction ----------------------------------------------------------

void Scene::Destroy(SceneObject* obj) {
    if (obj == nullptr || obj->m_destroyed) return;
    if (std::find(m_toDestroy.begin(), m_toDestroy.end(), obj) == m_toDestroy.end()) m_toDestroy.push_back(obj);
}

void Scene::Destroy(Component* c) {
    if (c == nullptr || c->m_destroyed) return;
    m_componentsToDestroy.push_back(c);
}

void Scene::DestroyImmediate(SceneObject* obj) {
    if (obj == nullptr || obj->m_destroyed) return;
    DestroyObjectNow(obj);
}

void Scene::DestroyImmediate(Component* c) {
    if (c == nullptr || c->m_destroyed) return;
    DestroyComponentNow(c);
}

void Scene::DestroyComponentNow(Component* c) {
    if (c->m_destroyed) return;
    Deactivate(c, true);
    c->m_destroyed = true;
    if (c->m_typeMatched) ++m_matchedRemovals;
    if (c->m_created) c->OnDestroyed();
    m_engine->Routines().StopAll(c);
    m_engine->Routines().ForgetOwner(c);
    m_engine->Routines().CancelAll(c);
    c->MarkDead();
    SceneObject* owner = c->Owner();
    auto& list = owner->m_components;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            m_graveyard.push_back(std::move(*it));
            list.erase(it);
            ++owner->m_componentsVersion;
            break;
        }
    }
}

void Scene::DestroyObjectNow(SceneObject* obj) {
    if (obj->m_destroyed) return;
    obj->m_destroyed = true;
    // Children first, deepest first.
    while (!obj->GetTransform().Children().empty()) {
        SceneObject* child = obj->GetTransform().Children().back()->Owner();
        DestroyObjectNow(child);
    }
    while (!obj->m_components.empty()) DestroyComponentNow(obj->m_components.back().get());
    if (Transform* p = obj->GetTransform().Parent()) p->DetachChild(&obj->GetTransform());
    obj->GetTransform().m_parent = nullptr;
    obj->MarkDead();
    // It stays listed (finders skip it) until the end of the frame frees it,
    // so destroying many objects costs one pass, not one search each.
    ++m_objectsAwaitingFree;
}

void Scene::MarkPersistent(SceneObject* obj) {
    if (obj == nullptr) return;
    obj->GetTransform().Root()->Owner()->m_persistent = true;
}

void Scene::FlushDestroyed() {
    // Destroying can queue more destruction; loop until settled.
    while (!m_toDestroy.empty() || !m_componentsToDestroy.empty()) {
        std::vector<Component*> comps;
        comps.swap(m_componentsToDestroy);
        for (Component* c : comps) DestroyComponentNow(c);
        std::vector<SceneObject*> objs;
        objs.swap(m_toDestroy);
        for (SceneObject* o : objs) DestroyObjectNow(o);
    }
    if (m_graveyard.empty() && m_objectsAwaitingFree == 0) return;
    auto destroyed = [](Component* c) { return c->m_destroyed; };
    std::erase_if(m_components, destroyed);
    for (CallerList* list : {&m_physicsStepCallers, &m_frameCallers, &m_lateFrameCallers}) {
        auto gone = [](const Caller& k) { return k.component->m_destroyed; };
        std::erase_if(list->returning, gone);
        if (std::erase_if(list->joining, gone) > 0) std::make_heap(list->joining.begin(), list->joining.end(), JoinsLater);
        if (list->walk == SIZE_MAX) {
            std::erase_if(list->callers, [](const Caller& k) { return k.component != nullptr && k.component->m_destroyed; });
            continue;
        }
        // A pass is running over this list (a scene loaded from inside a
        // callback): its indices must hold, so the entries only go null.
        for (Caller& k : list->callers) {
            if (k.component != nullptr && k.component->m_destroyed) {
                k.component = nullptr;
                ++list->holes;
            }
        }
    }
    std::erase_if(m_pendingFirstFrame, destroyed);
    m_graveyard.clear();
    std::erase_if(m_objects, [](const std::unique_ptr<SceneObject>& o) { return o->m_destroyed; });
    m_objectsAwaitingFree = 0;
}

void Scene::UnloadNonPersistent() {
    std::vector<SceneObject*> roots;
    for (const auto& o : m_objects) {
        if (!o->m_destroyed && o->GetTransform().Parent() == nullptr && !o->m_persistent) roots.push_back(o.get());
    }
    for (SceneObject* r : roots) DestroyObjectNow(r);
    m_toDestroy.clear();
    m_componentsToDestroy.erase(std::remove_if(m_componentsToDestroy.begin(), m_componentsToDestroy.end(),
                                               [](Component* c) { return c->m_destroyed; }),
                                m_componentsToDestroy.end());
    FlushDestroyed();
}

void Scene::DestroyAll() {
    std::vector<SceneObject*> roots;
    for (const auto& o : m_objects) {
        if (!o->m_destroyed && o->GetTransform().Parent() == nullptr) roots.push_back(o.get());
    }
    for (SceneObject* r : roots) DestroyObjectNow(r);
    m_toDestroy.clear();
    m_componentsToDestroy.clear();
    FlushDestroyed();
}

// ---- per-frame dispatch ---------------------------------------------------

void Scene::RunFirstFrames() {
    // Components that become ready during this pass get their step too. One
    // that was disabled or deactivated before its first frame leaves the list
    // and joins it again when it is next enabled.
    for (size_t i = 0; i < m_pendingFirstFrame.size(); ++i) {
        Component* c = m_pendingFirstFrame[i];
        c->m_awaitingFirstFrame = false;
        if (c->m_destroyed || c->m_started || !c->IsActiveAndEnabled() || !c->m_enabledCalled) continue;
        c->m_started = true;
        c->OnFirstFrame();
    }
    m_pendingFirstFrame.clear();
}

// A pass calls, in creation order, the components of the list that have
// had their first frame and are active and enabled when their turn comes.
// Components attached during the pass get no call from it (they have not had
// their first frame). A component enabled (or whose object is activated)
// during the pass is called by it when it comes after the running component
// in creation order, otherwise from the next pass: the same as if inactive
// components had stayed listed. Those that left wait off the list.
void Scene::RunEach(CallerList& list, void (Component::*moment)()) {
    MergeReturning(list);
    std::vector<Caller>& callers = list.callers;
    std::vector<Caller>& joining = list.joining;
    // callers may grow during the pass (components attached) but nothing is
    // inserted into it: those coming back behind the running one join the
    // heap, and the pass takes whichever of the two comes first in order.
    list.walk = 0;
    for (;;) {
        Caller k;
        bool listed;
        if (list.walk < callers.size() && (joining.empty() || callers[list.walk].order < joining.front().order)) {
            k = callers[list.walk];
            listed = true;
            // The callers some places on are fetched while this one runs: at
            // horde sizes the pass mostly waits on their memory, and a step
            // reads the flags and the first fields of its class, which sit
            // in the first three cache lines.
            // Nearer ones, whose first line has come by now, have their
            // object's placement fetched as well, which most steps read.
            constexpr size_t AHEAD = 12, OWNER_AHEAD = 4;
            if (list.walk + AHEAD < callers.size()) {
                if (const Component* next = callers[list.walk + AHEAD].component) {
                    const char* p = reinterpret_cast<const char*>(next);
                    __builtin_prefetch(p);
                    __builtin_prefetch(p + 64);
                    __builtin_prefetch(p + 128);
                }
            }
            if (list.walk + OWNER_AHEAD < callers.size()) {
                const Component* near = callers[list.walk + OWNER_AHEAD].component;
                if (near != nullptr && near->m_owner != nullptr) __builtin_prefetch(&near->m_owner->m_transform);
            }
        } else if (!joining.empty()) {
            std::pop_heap(joining.begin(), joining.end(), JoinsLater);
            k = joining.back();
            joining.pop_back();
            listed = false;
        } else {
            break;
        }
        list.running = k.order;
        Component* c = k.component;
        if (c == nullptr) {
            ++list.walk;
            continue;
        }
        bool leave = c->m_destroyed || (c->m_idleHooks & list.hook) != 0;
        if (!leave && !c->IsActiveAndEnabled()) {
            c->m_parkedHooks |= list.hook;
            leave = true;
        }
        if (leave) {
            if (listed) {
                callers[list.walk].component = nullptr;
                ++list.holes;
                ++list.walk;
            }
            continue;
        }
        // One that joined keeps its place from the next pass on.
        if (!listed) list.returning.push_back(k);
        if (c->m_started) (c->*moment)();
        if (listed) ++list.walk;
    }
    list.walk = SIZE_MAX;
    list.running = 0;
    if (list.holes > 0) {
        std::erase_if(callers, [](const Caller& k) { return k.component == nullptr; });
        list.holes = 0;
    }
}

// Back in creation order, without moving the list: into its own place if
// the running pass left it there (it comes before the running one, so from
// the next pass on), into the pass's heap if it comes after the running
// one, otherwise among those merged before the next pass. The lists have the
// room of every component attached, so this allocates nothing.
void Scene::InsertCaller(CallerList& list, Component* c) {
    if (list.walk != SIZE_MAX) {
        std::vector<Caller>& callers = list.callers;
        auto it = std::lower_bound(callers.begin(), callers.end(), c->m_order,
                                   [](const Caller& k, uint64_t order) { return k.order < order; });
        if (it != callers.end() && it->order == c->m_order) {
            if (it->component == nullptr) {
                it->component = c;
                --list.holes;
            }
            return;
        }
        if (c->m_order > list.running) {
            list.joining.push_back(Caller{c->m_order, c});
            std::push_heap(list.joining.begin(), list.joining.end(), JoinsLater);
            return;
        }
    }
    list.returning.push_back(Caller{c->m_order, c});
}

// One pass over the list, from the back, puts every returning caller into
// its place; only in frames in which some came back.
void Scene::MergeReturning(CallerList& list) {
    std::vector<Caller>& back = list.returning;
    if (back.empty()) return;
    auto byOrder = [](const Caller& a, const Caller& b) { return a.order < b.order; };
    if (!std::is_sorted(back.begin(), back.end(), byOrder)) std::sort(back.begin(), back.end(), byOrder);
    std::vector<Caller>& callers = list.callers;
    size_t i = callers.size(), j = back.size();
    callers.resize(i + j);
    for (size_t k = i + j; j > 0;) {
        if (i > 0 && callers[i - 1].order > back[j - 1].order) {
            callers[--k] = callers[--i];
        } else {
            callers[--k] = back[--j];
        }
    }
    back.clear();
}

void Scene::Unpark(Component* c) {
    if (c->m_parkedHooks == 0) return;
    for (CallerList* list : {&m_physicsStepCallers, &m_frameCallers, &m_lateFrameCallers}) {
        if ((c->m_parkedHooks & list->hook) != 0) InsertCaller(*list, c);
    }
    c->m_parkedHooks = 0;
}

void Scene::RunPhysicsStep() { RunEach(m_physicsStepCallers, &Component::OnPhysicsStep); }

void Scene::RunFrame() { RunEach(m_frameCallers, &Component::OnFrame); }

void Scene::RunLateFrame() { RunEach(m_lateFrameCallers, &Component::OnLateFrame); }

void Scene::NotifySceneLoaded() {
    const size_t n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_components[i];
        if (!c->m_destroyed && c->m_created) c->OnSceneLoaded(m_buildIndex);
    }
}

// ---- finding --------------------------------------------------------------

const std::vector<Scene::TypeMatch>& Scene::MatchesOf(const void* key, void* (*cast)(Component*)) const {
    TypeMatches* entry = nullptr;
    for (TypeMatches& m : m_typeMatches) {
        if (m.key == key) {
            entry = &m;
            break;
        }
    }
    if (entry == nullptr) entry = &m_typeMatches.emplace_back(TypeMatches{key, m_matchedRemovals, 0, {}});
    if (entry->removals != m_matchedRemovals) {
        // One it had found is gone: look at everything again.
        entry->matches.clear();
        entry->lastOrder = 0;
        entry->removals = m_matchedRemovals;
    }
    // m_components is in attach order: the ones not yet looked at are its tail.
    size_t from = m_components.size();
    while (from > 0 && m_components[from - 1]->m_order > entry->lastOrder) --from;
    for (size_t i = from; i < m_components.size(); ++i) {
        Component* c = m_components[i];
        if (c->m_destroyed) continue;
        if (void* t = cast(c)) {
            entry->matches.push_back(TypeMatch{c, t});
            c->m_typeMatched = true;
        }
    }
    if (!m_components.empty()) entry->lastOrder = std::max(entry->lastOrder, m_components.back()->m_order);
    return entry->matches;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : m_objects) {
        if (!o->m_destroyed && o->ActiveInHierarchy() && o->Tag() == tag) return o.get();
    }
    return nullptr;
}

void Scene::FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (const auto& o : m_objects) {
        if (!o->m_destroyed && o->ActiveInHierarchy() && o->Tag() == tag) out.push_back(o.get());
    }
}

SceneObject* Scene::Find(std::string_view name) const {
    for (const auto& o : m_objects) {
        if (!o->m_destroyed && o->ActiveInHierarchy() && o->Name() == name) return o.get();
    }
    return nullptr;
}

SceneObject* Scene::FindByPath(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& o : m_objects) {
        if (o->m_destroyed || o->GetTransform().Parent() != nullptr || o->Name() != head) continue;
        if (slash == std::string_view::npos) return o.get();
        if (Transform* t = o->GetTransform().Find(path.substr(slash + 1))) return t->Owner();
    }
    return nullptr;
}

size_t Scene::ObjectCount() const { return m_objects.size() - m_objectsAwaitingFree; }

}  // namespace bt
