/*
 * Flattens the active canvases into lists of graphics, tints, focus candidates and poll handlers,
 * then hit-tests, navigates and draws from those lists. CollectNodes rebuilds them at the start of
 * PollInput and of BuildDrawList, and in between whenever m_nodesStale says that a handler may
 * have changed the scene. The lists hold raw pointers and last only until the next rebuild, while
 * presses and focus outlive frames and so are kept as handles. Layout has y pointing up; only the
 * draw list is flipped to a top-left origin.
 */
#include "host/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "host/SceneObject.h"
#include "host/ui/Canvas.h"
#include "host/ui/GraphicRaycaster.h"
#include "host/ui/IInputPollHandler.h"
#include "host/ui/Image.h"
#include "host/ui/PanelAnimator.h"
#include "host/ui/RectTransform.h"
#include "host/ui/ScrollContent.h"
#include "host/ui/Selectable.h"
#include "host/ui/Text.h"
#include "host/ui/UiKinds.h"

namespace bt {

UiSystem::UiSystem(Input& input) : m_input(input) {
    // These sizes are starting capacities, not limits; the vectors grow past them when needed.
    m_canvases.reserve(16);
    m_nodes.reserve(512);
    m_tints.reserve(128);
    m_candidates.reserve(128);
    m_pollHandlers.reserve(16);
    m_pointers.reserve(Input::MAX_POINTERS);
    m_drawList.items.reserve(512);
}

// Drops what points into the scene before its objects go. Open presses end here without an
// OnPointerUp or OnEndDrag. The draw list can stay because it holds copies, and m_canvases because
// CollectNodes refills it before reading it.
void UiSystem::BeforeSceneUnload() {
    m_pointers.clear();
    m_focus.Reset();
    m_nodes.clear();
    m_tints.clear();
    m_candidates.clear();
    m_pollHandlers.clear();
    m_nodesStale = true;
}

// ---- layout -----------------------------------------------------------------

void UiSystem::CollectNodes() {
    m_nodes.clear();
    m_tints.clear();
    m_candidates.clear();
    m_pollHandlers.clear();
    // Sorts a copy, so the order of Canvas::Active() itself is left alone.
    m_canvases.assign(Canvas::Active().begin(), Canvas::Active().end());
    // Low orders come first and are drawn behind. The sort is stable, so canvases of equal order
    // keep their order in Active(): 5, 0, 5 becomes 0, then the first 5, then the second.
    std::stable_sort(m_canvases.begin(), m_canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (Canvas* canvas : m_canvases) {
        if (!canvas->IsActiveAndEnabled()) continue;
        VisitState st;
        st.canvasRoot = canvas->Owner();
        st.sortOrder = canvas->sortOrder;
        st.scale = canvas->ScaleFactor();
        // The first raycaster of the canvas's object decides.
        const Component* raycaster = FirstOfUiKind(*canvas->Owner(), UI_KIND_RAYCASTER);
        // Without an enabled raycaster the canvas is still drawn, but its graphics take no
        // pointers and its widgets cannot gain controller focus.
        st.interactive = raycaster != nullptr && raycaster->IsActiveAndEnabled();
        Visit(*canvas->Owner(), canvas->RootRect(), st, true);
    }
    m_nodesStale = false;
}

// Walks depth first and lists a parent before its children, which makes m_nodes run from back to
// front. The state is passed by value, so a panel's alpha or a scroll view's clip reaches the
// subtree below it and not its siblings.
void UiSystem::Visit(SceneObject& obj, const ScreenRect& parentRect, VisitState st, bool isRoot) {
    if (!obj.ActiveInHierarchy()) return;
    // The object's first canvas, rectangle and panel, and all it holds.
    const RectTransform* rt = nullptr;
    const PanelAnimator* panel = nullptr;
    uint16_t held = 0;
    for (const auto& owned : obj.Components()) {
        Component* c = owned.get();
        const uint16_t k = UiKindsOf(c);
        if ((k & UI_KIND_RECT_TRANSFORM) != 0 && rt == nullptr) rt = static_cast<const RectTransform*>(c);
        if ((k & UI_KIND_PANEL) != 0 && panel == nullptr) panel = static_cast<const PanelAnimator*>(c);
        held |= k;
    }
    // An object without a RectTransform takes over its parent's rectangle, and the root always
    // uses the canvas rectangle.
    ScreenRect rect = parentRect;
    if (!isRoot) {
        if ((held & UI_KIND_CANVAS) != 0) return;  // a nested canvas lays itself out
        if (rt != nullptr) rect = rt->ComputeRect(parentRect, st.scale);
    }
    // Panel effects add up going down: alpha 0.5 inside alpha 0.5 draws at 0.25, and one
    // non-interactive panel switches off all below it. The offset is in canvas units, so 100 at
    // scale 2 moves 200 pixels, and the children follow because they are laid out in the moved
    // rectangle. A panel that is not visible drops its whole subtree, poll handlers included.
    if (panel != nullptr && panel->IsActiveAndEnabled()) {
        if (!panel->Visible()) return;
        const glm::vec2 offset = panel->Offset() * st.scale;
        rect.min += offset;
        rect.max += offset;
        st.alpha *= panel->Alpha();
        st.interactive = st.interactive && panel->Interactive();
    }
    constexpr uint16_t LISTED = UI_KIND_GRAPHIC | UI_KIND_SELECTABLE | UI_KIND_POLL_HANDLER | UI_KIND_SCROLL;
    ScrollContent* scroll = nullptr;
    if ((held & LISTED) != 0) {
        for (const auto& owned : obj.Components()) {
            Component* c = owned.get();
            // The loop above has already filled the cache through UiKindsOf, so the stored mask
            // can be read directly.
            const uint16_t k = c->UiKinds();
            if ((k & LISTED) == 0 || !c->IsActiveAndEnabled()) continue;
            if ((k & UI_KIND_GRAPHIC) != 0) {
                Node n;
                n.graphic = static_cast<Graphic*>(c);
                n.kind = (k & UI_KIND_TEXT) != 0 ? GraphicKind::TEXT : GraphicKind::IMAGE;
                n.canvasRoot = st.canvasRoot;
                n.rect = rect;
                n.clip = st.clip;
                n.clipped = st.clipped;
                n.alpha = st.alpha;
                n.scale = st.scale;
                n.interactive = st.interactive;
                m_nodes.push_back(n);
            }
            if ((k & UI_KIND_SELECTABLE) != 0) {
                auto* s = static_cast<Selectable*>(c);
                // The tint is recorded before the interactivity test, so widgets that cannot be
                // used still colour their graphic.
                m_tints.push_back(Tint{s->TargetGraphic(), s});
                // The centre decides: a widget scrolled so far that its centre leaves the clip
                // cannot gain focus, even if an edge still shows.
                const bool visibleHere = !st.clipped || st.clip.Contains(rect.Center());
                if (st.interactive && s->IsInteractable() && visibleHere) {
                    m_candidates.push_back(Candidate{s, rect.Center(), st.sortOrder});
                }
            }
            // An interface beside Component: only a cast finds it, and only
            // the few components that are one are cast.
            if ((k & UI_KIND_POLL_HANDLER) != 0) m_pollHandlers.push_back(PollEntry{c, dynamic_cast<IInputPollHandler*>(c)});
            if ((k & UI_KIND_SCROLL) != 0 && scroll == nullptr) scroll = static_cast<ScrollContent*>(c);
        }
    }
    // The clip is set after the object's own graphics were listed, so it cuts the children and not
    // the scroll view's own background. Nested views intersect: a view spanning x 0 to 100 inside
    // a clip of 50 to 200 shows 50 to 100.
    if (scroll != nullptr) {
        scroll->Clamp();
        st.clip = st.clipped ? st.clip.Intersect(rect) : rect;
        st.clipped = true;
    }
    for (Transform* child : obj.GetTransform().Children()) Visit(*child->Owner(), rect, st, false);
}

// ---- pointers ---------------------------------------------------------------

const UiSystem::Node* UiSystem::HitNode(glm::vec2 position) {
    // The returned pointer refers into m_nodes, so it must not be used after anything that may
    // collect again.
    if (m_nodesStale) CollectNodes();
    // The last node is drawn on top, so the search runs backwards. Graphics that take no pointers
    // are passed over and do not shield what lies behind them.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        const Node& n = *it;
        if (!n.interactive || !n.graphic->IsAlive() || !n.graphic->raycastTarget) continue;
        if (!n.graphic->IsActiveAndEnabled()) continue;
        if (!n.rect.Contains(position) || (n.clipped && !n.clip.Contains(position))) continue;
        return &n;
    }
    return nullptr;
}

SceneObject* UiSystem::Raycast(glm::vec2 position) {
    const Node* n = HitNode(position);
    return n != nullptr ? n->graphic->Owner() : nullptr;
}

Component* UiSystem::FindHandler(SceneObject* from, uint32_t kind, SceneObject* root) const {
    // Climbs from the hit object up to and including the canvas root, and the nearest enabled
    // handler of that kind wins. Since each kind is searched separately, one press can have a
    // button for its click and an ancestor for its drag.
    for (Transform* t = &from->GetTransform(); t != nullptr; t = t->Parent()) {
        for (const auto& owned : t->Owner()->Components()) {
            Component* c = owned.get();
            if (!c->IsActiveAndEnabled()) continue;
            if ((UiKindsOf(c) & UI_KIND_POINTER_HANDLER) == 0) continue;
            const auto* h = dynamic_cast<const IPointerHandler*>(c);
            if (h != nullptr && (h->HandledPointerEvents() & kind) != 0) return c;
        }
        if (t->Owner() == root) break;
    }
    return nullptr;
}

void UiSystem::Dispatch(Component* c, void (IPointerHandler::*fn)(const PointerEventData&),
                        const PointerEvent& e, glm::vec2 pressPosition) {
    // The target may have died since the press was recorded, so it is checked before each call.
    if (c == nullptr || !c->IsAlive()) return;
    auto* h = dynamic_cast<IPointerHandler*>(c);
    if (h == nullptr) return;
    PointerEventData d;
    d.pointerId = e.pointerId;
    d.position = e.position;
    d.delta = e.delta;
    d.pressPosition = pressPosition;
    d.isMouse = e.isMouse;
    d.handlerRect = RectTransform::RectOf(*c->Owner());
    d.canvasScale = RectTransform::ScaleOf(*c->Owner());
    (h->*fn)(d);
    // The handler may have changed what is where.
    m_nodesStale = true;
}

UiSystem::PointerState* UiSystem::FindPointer(int32_t id) {
    for (PointerState& p : m_pointers) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

bool UiSystem::IsPointerCaptured(int32_t pointerId) const {
    for (const PointerState& p : m_pointers) {
        // A press that found no handler is tracked too, but does not count as captured.
        if (p.id == pointerId) return p.down || p.click || p.drag;
    }
    return false;
}

void UiSystem::Route(const PointerEvent& e) {
    switch (e.phase) {
        case PointerPhase::BEGAN: {
            if (FindPointer(e.pointerId) != nullptr) return;  // already tracked
            PointerState s;
            s.id = e.pointerId;
            s.pressPosition = e.position;
            if (const Node* hit = HitNode(e.position)) {
                SceneObject* obj = hit->graphic->Owner();
                SceneObject* root = hit->canvasRoot;
                s.down = FindHandler(obj, IPointerHandler::DOWN, root);
                s.click = FindHandler(obj, IPointerHandler::CLICK, root);
                s.drag = FindHandler(obj, IPointerHandler::DRAG, root);
            }
            SetFocus(nullptr);  // pointers take over from the controller
            // Stored before the handler runs, so that IsPointerCaptured already reports this press
            // from inside OnPointerDown.
            m_pointers.push_back(s);
            Dispatch(s.down.Get(), &IPointerHandler::OnPointerDown, e, s.pressPosition);
            return;
        }
        case PointerPhase::MOVED: {
            PointerState* s = FindPointer(e.pointerId);
            if (s == nullptr) return;
            if (!s->dragging) {
                // The distance is measured from the press position, not from the last move: with a
                // threshold of 5, being 3 right and 4 up (length 5) starts the drag.
                if (!s->drag || glm::length(e.position - s->pressPosition) < m_dragThreshold) return;
                s->dragging = true;
                // A drag taken by someone else (a scroll view) is not a click.
                if (s->click.Get() != s->drag.Get()) s->click.Reset();
                Dispatch(s->drag.Get(), &IPointerHandler::OnBeginDrag, e, s->pressPosition);
                // The handler may have changed m_pointers, for example through a scene unload that
                // clears it, so the old pointer cannot be kept.
                s = FindPointer(e.pointerId);
                if (s == nullptr) return;
            }
            // The move that starts a drag sends OnBeginDrag and then OnDrag, so its delta is not
            // lost.
            Dispatch(s->drag.Get(), &IPointerHandler::OnDrag, e, s->pressPosition);
            return;
        }
        case PointerPhase::ENDED:
        case PointerPhase::CANCELED: {
            PointerState* found = FindPointer(e.pointerId);
            if (found == nullptr) return;
            // Copied and removed before any handler runs: the erase would leave the found pointer
            // dangling, and handlers should see this pointer as released.
            const PointerState s = *found;
            std::erase_if(m_pointers, [&](const PointerState& p) { return p.id == e.pointerId; });
            if (s.dragging) Dispatch(s.drag.Get(), &IPointerHandler::OnEndDrag, e, s.pressPosition);
            Dispatch(s.down.Get(), &IPointerHandler::OnPointerUp, e, s.pressPosition);
            // The order is end of drag, up, click. A cancelled pointer gets the first two but
            // never the click.
            if (e.phase == PointerPhase::ENDED && s.click) {
                // If a handler ran just above, this collects a new layout first, so a widget that
                // its own OnPointerUp has hidden gets no click.
                const Node* hit = HitNode(e.position);
                Component* over = hit != nullptr ? FindHandler(hit->graphic->Owner(), IPointerHandler::CLICK,
                                                               hit->canvasRoot)
                                                 : nullptr;
                // Handlers are compared, not graphics: pressing a button's label and releasing on
                // its background still clicks when both lead to the same component.
                if (over == s.click.Get())
                    Dispatch(over, &IPointerHandler::OnPointerClick, e, s.pressPosition);
            }
            return;
        }
    }
}

namespace {
// Searches parents before children and skips inactive subtrees; the first match in that order
// wins.
SceneObject* FindShown(SceneObject& obj, std::string_view name) {
    if (!obj.ActiveInHierarchy()) return nullptr;
    if (obj.Name() == name) return &obj;
    for (Transform* child : obj.GetTransform().Children()) {
        if (SceneObject* found = FindShown(*child->Owner(), name)) return found;
    }
    return nullptr;
}
}  // namespace

std::optional<glm::vec2> UiSystem::ScreenCenterOf(std::string_view name) const {
    const Canvas* best = nullptr;
    SceneObject* found = nullptr;
    for (Canvas* canvas : Canvas::Active()) {
        // Only a strictly lower order is skipped, so among equal orders the later canvas wins. A
        // canvas becomes the best only once the name is found in it, so a top canvas without the
        // name does not hide a match below.
        if (!canvas->IsActiveAndEnabled() || (best != nullptr && canvas->sortOrder < best->sortOrder)) continue;
        if (SceneObject* obj = FindShown(*canvas->Owner(), name)) {
            best = canvas;
            found = obj;
        }
    }
    if (found == nullptr) return std::nullopt;
    return RectTransform::RectOf(*found).Center();
}

// ---- controller focus -------------------------------------------------------

Selectable* UiSystem::Focused() const {
    return m_focus.Get();
}

void UiSystem::SetFocus(Selectable* s) {
    // The old widget is released first; in the reverse order, focusing the same widget again would
    // leave it unfocused.
    if (Selectable* old = m_focus.Get()) old->SetFocused(false);
    m_focus = s;
    if (s != nullptr) s->SetFocused(true);
}

bool UiSystem::IsCandidate(const Selectable* s) const {
    return s != nullptr && std::any_of(m_candidates.begin(), m_candidates.end(),
                                       [s](const Candidate& c) { return c.selectable == s; });
}

void UiSystem::Navigate(const DeviceControls& c) {
    if (c.navigate == glm::ivec2(0) && !c.submit) return;
    if (m_nodesStale) CollectNodes();
    Selectable* focus = m_focus.Get();
    // A focused widget that is hidden, disabled or clipped away is treated as no focus: submit
    // does nothing and the next direction picks a new start.
    if (!IsCandidate(focus)) focus = nullptr;
    if (c.navigate != glm::ivec2(0)) {
        if (focus == nullptr) {
            // Start on the top canvas, at its top-left widget.
            const Candidate* best = nullptr;
            for (const Candidate& k : m_candidates) {
                // A larger y is higher up. With centres (10, 300), (5, 300) and (0, 200) on one
                // canvas, (5, 300) is chosen.
                if (best == nullptr || k.sortOrder > best->sortOrder ||
                    (k.sortOrder == best->sortOrder &&
                     (k.center.y > best->center.y ||
                      (k.center.y == best->center.y && k.center.x < best->center.x)))) {
                    best = &k;
                }
            }
            if (best != nullptr) SetFocus(best->selectable);
            return;  // the first press only shows where the focus is
        }
        // A purely horizontal press is offered to the widget first; if Step returns true, the
        // press is used up and the focus stays.
        if (c.navigate.x != 0 && c.navigate.y == 0 && focus->Step(c.navigate.x)) return;
        glm::vec2 from(0.0f);
        for (const Candidate& k : m_candidates) {
            if (k.selectable == focus) from = k.center;
        }
        const glm::vec2 dir = glm::normalize(glm::vec2(c.navigate));
        const Candidate* best = nullptr;
        float bestScore = 0.0f;
        // Lower scores win, and sideways distance counts double. Going right, a widget at offset
        // (100, 0) scores 100 and one at (40, 40) scores 40 + 80 = 120, so the aligned one wins
        // although it is farther away. Widgets behind or exactly beside the focus are left out,
        // and if none remains the focus does not move.
        for (const Candidate& k : m_candidates) {
            if (k.selectable == focus) continue;
            const glm::vec2 d = k.center - from;
            const float along = glm::dot(d, dir);
            if (along <= 0.0f) continue;
            const float across = std::fabs(d.x * dir.y - d.y * dir.x);
            const float score = along + 2.0f * across;
            if (best == nullptr || score < bestScore) {
                best = &k;
                bestScore = score;
            }
        }
        if (best != nullptr) SetFocus(best->selectable);
        return;
    }
    // Reached only without a direction, so a direction pressed in the same frame takes precedence
    // over submit.
    if (c.submit && focus != nullptr) {
        focus->Submit();
        m_nodesStale = true;
    }
}

// ---- the frame --------------------------------------------------------------

void UiSystem::PollInput() {
    // Collects regardless of the flag, because scene changes made outside this class do not set
    // it.
    CollectNodes();
    for (const PointerEvent& e : m_input.PointerEvents()) Route(e);

    if (m_input.WheelDelta() != 0.0f) {
        if (const Node* hit = HitNode(m_input.MousePosition())) {
            // Climbs to the nearest enabled scroll view within the canvas, and only that one
            // scrolls.
            for (Transform* t = &hit->graphic->Owner()->GetTransform(); t != nullptr; t = t->Parent()) {
                auto* sc = t->Owner()->GetComponent<ScrollContent>();
                if (sc != nullptr && sc->IsActiveAndEnabled()) {
                    sc->ScrollWheel(m_input.WheelDelta());
                    break;
                }
                if (t->Owner() == hit->canvasRoot) break;
            }
        }
    }

    // Runs after routing, so a mouse press that the UI took this frame already counts as captured.
    const DeviceControls& controls = m_mapper.Update(m_input, IsPointerCaptured(Input::MOUSE_POINTER_ID));
    Navigate(controls);

    // Clicks and submits may have changed the scene, and the poll list holds raw pointers, so it
    // is rebuilt before use.
    if (m_nodesStale) CollectNodes();
    for (const PollEntry& p : m_pollHandlers) {
        // Checked per entry, since an earlier handler in this loop may have disabled a later one.
        if (p.component->IsAlive() && p.component->IsActiveAndEnabled()) p.handler->OnInputPolled(controls);
    }
}

// ---- drawing ----------------------------------------------------------------

void UiSystem::BuildDrawList() {
    CollectNodes();
    const float screenH = static_cast<float>(Screen::Height());
    m_drawList.screenSize = glm::vec2(static_cast<float>(Screen::Width()), screenH);
    auto& items = m_drawList.items;
    // Counts the items filled this frame. Existing items are overwritten in place, so their
    // strings can reuse their memory.
    size_t used = 0;
    for (const Node& n : m_nodes) {
        glm::vec4 color = n.graphic->color;
        // The first matching tint is applied and the search stops, so two selectables sharing a
        // graphic do not both colour it.
        for (const Tint& t : m_tints) {
            if (t.graphic == n.graphic) {
                color *= t.selectable->CurrentTint();
                break;
            }
        }
        color.a *= n.alpha;
        // Fully transparent graphics are left out of the drawing only; they stay in m_nodes and
        // can still be hit.
        if (color.a <= 0.0f) continue;
        if (n.kind == GraphicKind::TEXT && static_cast<const Text*>(n.graphic)->text.empty()) continue;
        if (used == items.size()) items.emplace_back();
        UiDrawItem& item = items[used++];
        // Flipping y swaps the edges, so the top comes from max.y: on a 1080 pixel screen, y 100
        // to 300 becomes 780 to 980.
        const glm::vec2 min(n.rect.min.x, screenH - n.rect.max.y);
        const glm::vec2 max(n.rect.max.x, screenH - n.rect.min.y);
        const glm::vec2 clipMin(n.clip.min.x, screenH - n.clip.max.y);
        const glm::vec2 clipMax(n.clip.max.x, screenH - n.clip.min.y);
        if (n.kind == GraphicKind::IMAGE) {
            const auto* img = static_cast<const Image*>(n.graphic);
            item.kind = UiDrawItem::Kind::QUAD;
            // The item may hold an older frame's values, so every field of the quad must be
            // written here; one left out would keep its old value. The same holds for the text
            // branch.
            UiQuad& q = item.quad;
            q.min = min;
            q.max = max;
            q.color = color;
            q.sprite = img->sprite;
            q.uvMin = glm::vec2(0.0f);
            q.uvMax = glm::vec2(1.0f);
            q.cornerRadius = img->cornerRadius * n.scale;
            q.fillAmount = std::clamp(img->fillAmount, 0.0f, 1.0f);
            q.clipped = n.clipped;
            q.clipMin = clipMin;
            q.clipMax = clipMax;
        } else {
            const auto* txt = static_cast<const Text*>(n.graphic);
            item.kind = UiDrawItem::Kind::TEXT;
            UiText& t = item.text;
            float size = txt->fontSize * n.scale;
            // Best fit only shrinks: text 400 wide at size 40 in a box 200 wide gets size 20. With
            // a scaled minimum of 24 it stays at 24 and runs past the box.
            if (txt->bestFit) {
                const float width = m_measurer->Measure(txt->text, size).x;
                if (width > n.rect.Width() && width > 0.0f) {
                    size = std::max(txt->minFontSize * n.scale, size * n.rect.Width() / width);
                }
            }
            t.text = txt->text;
            t.min = min;
            t.max = max;
            t.size = size;
            t.color = color;
            t.align = txt->alignment;
            t.verticalCenter = true;
            t.clipped = n.clipped;
            t.clipMin = clipMin;
            t.clipMax = clipMax;
        }
    }
    // Cuts off items left over from a frame that drew more.
    items.resize(used);
}

}  // namespace bt
