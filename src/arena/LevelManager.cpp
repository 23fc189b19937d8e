/*
 * Builds a square grid of crossings around the origin, fills the blocks between them, puts walls
 * around the grid, scatters clutter on the roads and moves the spawn points. GenetareBlocks runs
 * these stages in a fixed order, because later ones read what earlier ones leave in members: the
 * wall length bounds the block centres, and the crossing and clutter positions decide where spawn
 * points may go. Those positions are kept as they were before the final 45 degree turn. Templates,
 * turns and shuffles draw from the engine's one random generator, so adding or reordering a draw
 * changes the layouts that follow.
 */
#include "arena/LevelManager.h"

#include <algorithm>
#include <cmath>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Random.h"
#include "host/Scene.h"

namespace bt {

// The quoted names are the keys the members are registered under, so renaming a member in C++
// should leave its string alone.
void LevelManager::Reflect(Fields<LevelManager>& f) {
    f.Field("m_generateOnAwake", &LevelManager::m_generateOnAwake)
        .Field("m_generateOnStart", &LevelManager::m_generateOnStart)
        .Field("m_mapRadius", &LevelManager::m_mapRadius)
        .Field("m_crossingPrefabList", &LevelManager::m_crossingPrefabList)
        .Required()
        .Field("m_centerPrefabList", &LevelManager::m_centerPrefabList)
        .Required()
        .Field("m_wallPrefabList", &LevelManager::m_wallPrefabList)
        .Required()
        .Field("m_crossingLenght", &LevelManager::m_crossingLenght)
        .Field("m_wallParent", &LevelManager::m_wallParent)
        .Required()
        .Field("m_wallPieceLenght", &LevelManager::m_wallPieceLenght)
        .Field("m_clutterPrefabList", &LevelManager::m_clutterPrefabList)
        .Field("m_clutterCount", &LevelManager::m_clutterCount)
        .Field("m_spawnPointsParent", &LevelManager::m_spawnPointsParent)
        .Field("m_spawnMinDistance", &LevelManager::m_spawnMinDistance)
        .Operation("GenetareBlocks", &LevelManager::GenetareBlocks);
}

void LevelManager::OnCreate() {
    if (m_generateOnAwake) GenetareBlocks();
}

void LevelManager::OnFirstFrame() {
    if (m_generateOnStart) GenetareBlocks();
}

// Range excludes its upper bound, so the list size can be passed as it is. An empty list gives
// nullptr, which callers dereference unchecked; they rely on the empty-list tests in
// GenetareBlocks and GenerateClutter.
const Template* LevelManager::Pick(const std::vector<const Template*>& list) {
    if (list.empty()) return nullptr;
    const int32_t i = GetScene().GetEngine().Rng().Range(0, static_cast<int32_t>(list.size()));
    return list[static_cast<size_t>(i)];
}

void LevelManager::GenetareBlocks() {
    if (m_crossingPrefabList.empty() || m_centerPrefabList.empty() || m_wallPrefabList.empty()) {
        Log::Error("LevelManager needs at least one crossing, block-centre and wall template");
        return;
    }
    // The wall loops advance by this length, so zero or less would keep them from ending properly.
    if (m_wallPieceLenght <= 0) {
        Log::Error("LevelManager: m_wallPieceLenght must be greater than 0");
        return;
    }
    std::vector<glm::vec3> toGenerate;
    // InstantiateNewCrossings and GenerateGrass skip positions already listed, so without clearing
    // both lists a second run would add no crossings.
    m_crossingPositionsList.clear();
    m_grassPositionList.clear();
    const int r = m_mapRadius;
    // There are 2r + 1 crossings per side: radius 1 gives 9, radius 2 gives 25.
    toGenerate.reserve(static_cast<size_t>((2 * r + 1) * (2 * r + 1)));
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
            toGenerate.emplace_back(m_crossingLenght * static_cast<float>(i), 0.0f,
                                    m_crossingLenght * static_cast<float>(j));
        }
    }
    // Walls come first because they set m_wallLenght and m_startPosition, which CheckIfInsideWalls
    // needs while crossings are being made.
    GenerateCityWalls();
    InstantiateNewCrossings(toGenerate);
    GenerateClutter();
    // The turn waits until crossings and clutter are children, so they turn with this object.
    // Spawn points follow it because they are converted to world space through the turned
    // transform.
    GetTransform().RotateLocal(glm::vec3(0, 1, 0), 45.0f);
    PlaceSpawnPoints();
    ++m_generations;
}

// Partial Fisher-Yates shuffle: only the first count entries are drawn, each from those not yet
// fixed. With 5 entries and count 2, slot 0 draws from 0 to 4 and slot 1 from 1 to 4. A count
// above the size is clamped.
void LevelManager::ShuffleFront(std::vector<glm::vec3>& v, size_t count) {
    Random& rng = GetScene().GetEngine().Rng();
    count = std::min(count, v.size());
    for (size_t i = 0; i < count; ++i) {
        const auto j = static_cast<size_t>(rng.Range(static_cast<int32_t>(i), static_cast<int32_t>(v.size())));
        std::swap(v[i], v[j]);
    }
}

// Returns the midpoint between each pair of neighbouring crossings, unrotated. Each pass adds one
// point on a road along z and its mirror on a road along x, so radius 1 gives 12 points.
std::vector<glm::vec3> LevelManager::RoadMiddles() const {
    std::vector<glm::vec3> out;
    const int r = m_mapRadius;
    const float l = m_crossingLenght;
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j < r; ++j) {
            out.emplace_back(l * static_cast<float>(i), 0.0f, l * (static_cast<float>(j) + 0.5f));
            out.emplace_back(l * (static_cast<float>(j) + 0.5f), 0.0f, l * static_cast<float>(i));
        }
    }
    return out;
}

void LevelManager::GenerateClutter() {
    // Cleared before the early return, so PlaceSpawnPoints never measures against clutter from a
    // previous run.
    m_clutterPositionList.clear();
    if (m_clutterPrefabList.empty() || m_clutterCount <= 0) return;
    Random& rng = GetScene().GetEngine().Rng();
    // One piece per road stretch at most, none next to the player's start.
    std::vector<glm::vec3> slots;
    for (const glm::vec3& m : RoadMiddles()) {
        // Drops the four stretches touching the centre crossing. With a crossing length of 40
        // their middles lie 20 away, under the limit of 30, while the next nearest lie about 44.7
        // away.
        if (glm::length(m) >= m_crossingLenght * 0.75f) slots.push_back(m);
    }
    const size_t count = std::min(slots.size(), static_cast<size_t>(m_clutterCount));
    ShuffleFront(slots, count);
    for (size_t i = 0; i < count; ++i) {
        glm::vec3 p = slots[i];
        // A stretch runs along x when its z is on the crossing grid.
        const bool alongX = std::fmod(std::abs(p.z), m_crossingLenght) == 0.0f;
        // The lane factor is -1, 0 or 1 and moves the piece across the road; the shift of -2 to 2
        // moves it along.
        const float lane = CLUTTER_LANE * static_cast<float>(rng.Range(-1, 2));
        const float shift = static_cast<float>(rng.Range(-2, 3));
        p += alongX ? glm::vec3(shift, 0, lane) : glm::vec3(lane, 0, shift);
        const Template* t = Pick(m_clutterPrefabList);
        SceneObject* piece = GetScene().Instantiate(*t, p, glm::quat(1, 0, 0, 0));
        if (piece == nullptr) continue;
        Transform& tr = piece->GetTransform();
        // Mostly along the road, a little askew, as if left in a hurry.
        const float yaw = (alongX ? 0.0f : 90.0f) + 180.0f * static_cast<float>(rng.Range(0, 2)) +
                          static_cast<float>(rng.Range(-25, 26));
        tr.RotateLocal(glm::vec3(0, 1, 0), yaw);
        if (onPieceMade) onPieceMade({Piece::Kind::CLUTTER, t, piece});
        tr.SetParent(&GetTransform(), true);
        // Only pieces that were really created are recorded, with their lane and shift included.
        m_clutterPositionList.push_back(p);
    }
}

void LevelManager::PlaceSpawnPoints() {
    m_spawnPositionList.clear();
    if (!m_spawnPointsParent) return;
    Transform& parent = m_spawnPointsParent->GetTransform();
    const int n = parent.ChildCount();
    if (n == 0) return;
    std::vector<glm::vec3> candidates;
    // Both distances are measured in unrotated local coordinates, which is valid because the turn
    // about the origin changes no distances.
    auto consider = [&](const glm::vec3& p) {
        if (glm::length(p) < m_spawnMinDistance) return;
        for (const glm::vec3& c : m_clutterPositionList) {
            if (glm::length(c - p) < CLUTTER_CLEARANCE) return;
        }
        candidates.push_back(p);
    };
    for (const glm::vec3& p : m_crossingPositionsList) consider(p);
    for (const glm::vec3& p : RoadMiddles()) consider(p);
    if (candidates.empty()) {
        Log::Error("LevelManager: no road point is far enough from the start for a spawn point");
        return;
    }
    ShuffleFront(candidates, static_cast<size_t>(n));
    // With 3 candidates and 5 spawn points, the indices run 0, 1, 2, 0, 1. Unlike the other
    // position lists, m_spawnPositionList holds world positions.
    for (int i = 0; i < n; ++i) {
        // With fewer road points than spawn points some share a place.
        const glm::vec3 local = candidates[static_cast<size_t>(i) % candidates.size()];
        const glm::vec3 world = GetTransform().TransformPoint(local);
        parent.GetChild(i)->SetPosition(world);
        m_spawnPositionList.push_back(world);
    }
}

void LevelManager::GenerateCityWalls() {
    // Rounding halves to even, as the layout's arithmetic expects.
    m_wallLenght = static_cast<int32_t>(std::nearbyint(m_crossingLenght * static_cast<float>(m_mapRadius) * 2.0f)) + 20;
    GenerateWalls(m_wallLenght);
}

// Lays two walls along z, at x = -h and x = w - 10, and two along x, at z = h and z = -h. For w =
// 180 that is x = -90 and 170, z = 90 and -90, so the enclosure reaches further towards positive
// x.
void LevelManager::GenerateWalls(int _wallLength) {
    const int w = _wallLength;
    const auto n = static_cast<int>(std::nearbyint(1.5 * w));
    const int h = w / 2;
    m_startPosition = glm::vec3(0.0f);
    const glm::vec3 s = m_startPosition;
    const glm::vec3 a(s.x + static_cast<float>(w - 10), 0.0f, s.z + static_cast<float>(h));
    const glm::vec3 b(s.x + static_cast<float>(w - 10), 0.0f, s.z - static_cast<float>(h));
    const glm::vec3 c(s.x - static_cast<float>(h), 0.0f, s.z - static_cast<float>(h));
    const glm::vec3 d = b;
    for (int k = 0; k < w; k += m_wallPieceLenght) {
        MakeWallPiece(c + glm::vec3(0, 0, static_cast<float>(k)), 90.0f);
        MakeWallPiece(d + glm::vec3(0, 0, static_cast<float>(k)), 90.0f);
    }
    for (int k = 0; k < n; k += m_wallPieceLenght) {
        MakeWallPiece(a + glm::vec3(static_cast<float>(-k), 0, 0), 0.0f);
        MakeWallPiece(b + glm::vec3(static_cast<float>(-k), 0, 0), 0.0f);
    }
}

// The rotation also tells the wall's direction: 0 for walls along x, 90 for those along z.
// m_wallLenght must already be set.
void LevelManager::MakeWallPiece(glm::vec3 _pos, float _rotation) {
    const Template* t = Pick(m_wallPrefabList);
    SceneObject* piece = GetScene().Instantiate(*t, _pos, glm::quat(1, 0, 0, 0));
    if (piece == nullptr) return;
    Transform& tr = piece->GetTransform();
    tr.RotateLocal(glm::vec3(0, 1, 0), _rotation);
    const int w = m_wallLenght;
    const int p = m_wallPieceLenght;
    if (_rotation == 0.0f && -_pos.x > static_cast<float>((w - p) / 2)) {
        tr.SetLocalScale(glm::vec3((_pos.x + static_cast<float>(w / 2)) / static_cast<float>(p), 1.0f, 1.0f));
    }
    // Shortens the last piece of a wall along z to the space left. With wall length 180 and pieces
    // of 40, the piece at z = 70 has 20 left and is scaled to 0.5.
    if (_rotation > 0.0f && _pos.z > static_cast<float>(w / 2 - p)) {
        tr.SetLocalScale(glm::vec3((static_cast<float>(w / 2) - _pos.z) / static_cast<float>(p), 1.0f, 1.0f));
    }
    if (onPieceMade) onPieceMade({Piece::Kind::WALL, t, piece});
    if (m_wallParent) tr.SetParent(&m_wallParent->GetTransform(), true);
}

void LevelManager::InstantiateNewCrossings(const std::vector<glm::vec3>& crossingsPostionsToGenerate) {
    for (const glm::vec3& p : crossingsPostionsToGenerate) {
        if (std::find(m_crossingPositionsList.begin(), m_crossingPositionsList.end(), p) ==
            m_crossingPositionsList.end()) {
            GenerateOneCrossing(p);
        }
    }
}

void LevelManager::GenerateOneCrossing(glm::vec3 _position) {
    const Template* t = Pick(m_crossingPrefabList);
    SceneObject* crossing = GetScene().Instantiate(*t, _position, glm::quat(1, 0, 0, 0));
    if (crossing == nullptr) return;
    Transform& tr = crossing->GetTransform();
    // Listeners get the crossing before it is parented and turned, whereas other pieces are
    // reported after their own turn.
    if (onPieceMade) onPieceMade({Piece::Kind::CROSSING, t, crossing});
    tr.SetParent(&GetTransform(), true);
    const int k = GetScene().GetEngine().Rng().Range(0, 4);
    // Turned before GenerateGrass attaches the block centres, so this quarter turn does not swing
    // them around.
    tr.RotateLocal(glm::vec3(0, 1, 0), 90.0f * static_cast<float>(k));
    m_crossingPositionsList.push_back(_position);
    GenerateGrass(_position, &tr);
}

// Up to four crossings share a block corner, and the first to reach it creates the centre and
// becomes its parent. Crossings at x = 0 and x = 40 both propose x = 20, which the list lookup
// catches by exact comparison.
void LevelManager::GenerateGrass(glm::vec3 pos, Transform* _parent) {
    const float half = m_crossingLenght / 2.0f;
    const glm::vec3 candidates[] = {
        {pos.x + half, -0.01f, pos.z + half},
        {pos.x + half, -0.01f, pos.z - half},
        {pos.x - half, -0.01f, pos.z + half},
        {pos.x - half, -0.01f, pos.z - half},
    };
    for (const glm::vec3& q : candidates) {
        if (std::find(m_grassPositionList.begin(), m_grassPositionList.end(), q) != m_grassPositionList.end()) continue;
        if (CheckIfInsideWalls(q)) MakeOneGrass(q, _parent);
    }
}

// Rejects centres beyond the outer crossings. With length 40 and radius 1 the limit is 50, so
// centres at 20 pass and those at 60 fail, leaving 4 centres for 9 crossings.
bool LevelManager::CheckIfInsideWalls(glm::vec3 _pos) const {
    const auto half = static_cast<float>(m_wallLenght / 2);
    return std::abs(_pos.x) < m_startPosition.x + half && std::abs(_pos.z) < m_startPosition.z + half;
}

void LevelManager::MakeOneGrass(glm::vec3 pos, Transform* _parent) {
    const Template* t = Pick(m_centerPrefabList);
    SceneObject* centre = GetScene().Instantiate(*t, pos, glm::quat(1, 0, 0, 0));
    if (centre == nullptr) return;
    Transform& tr = centre->GetTransform();
    const int k = GetScene().GetEngine().Rng().Range(0, 4);
    tr.RotateLocal(glm::vec3(0, 1, 0), 90.0f * static_cast<float>(k));
    if (onPieceMade) onPieceMade({Piece::Kind::CENTRE, t, centre});
    tr.SetParent(_parent, true);
    // Recorded only on success, so after a failed creation a neighbouring crossing still to come
    // can try the same spot.
    m_grassPositionList.push_back(pos);
}

}  // namespace bt
