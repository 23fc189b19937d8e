#include "arena/LevelManager.h"

#include <algorithm>
#include <cmath>

#include "host/Engine.h"
#include "host/Log.h"
#include "host/Scene.h"

namespace bt {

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
        .Operation("GenetareBlocks", &LevelManager::GenetareBlocks);
}

void LevelManager::OnCreate() {
    if (m_generateOnAwake) GenetareBlocks();
}

void LevelManager::OnFirstFrame() {
    if (m_generateOnStart) GenetareBlocks();
}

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
    if (m_wallPieceLenght <= 0) {
        Log::Error("LevelManager: m_wallPieceLenght must be greater than 0");
        return;
    }
    std::vector<glm::vec3> toGenerate;
    m_crossingPositionsList.clear();
    m_grassPositionList.clear();
    const int r = m_mapRadius;
    toGenerate.reserve(static_cast<size_t>((2 * r + 1) * (2 * r + 1)));
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
            toGenerate.emplace_back(m_crossingLenght * static_cast<float>(i), 0.0f,
                                    m_crossingLenght * static_cast<float>(j));
        }
    }
    GenerateCityWalls();
    InstantiateNewCrossings(toGenerate);
    GetTransform().RotateLocal(glm::vec3(0, 1, 0), 45.0f);
    ++m_generations;
}

void LevelManager::GenerateCityWalls() {
    // Rounding halves to even, as the layout's arithmetic expects.
    m_wallLenght = static_cast<int32_t>(std::nearbyint(m_crossingLenght * static_cast<float>(m_mapRadius) * 2.0f)) + 20;
    GenerateWalls(m_wallLenght);
}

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
    if (onPieceMade) onPieceMade({Piece::Kind::CROSSING, t, crossing});
    tr.SetParent(&GetTransform(), true);
    const int k = GetScene().GetEngine().Rng().Range(0, 4);
    tr.RotateLocal(glm::vec3(0, 1, 0), 90.0f * static_cast<float>(k));
    m_crossingPositionsList.push_back(_position);
    GenerateGrass(_position, &tr);
}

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
    m_grassPositionList.push_back(pos);
}

}  // namespace bt
