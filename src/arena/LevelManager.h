#pragma once
// Lays out the city block when a level starts: a square grid of road
// crossings, a block-centre piece in every square between four crossings,
// and a ring of wall pieces; then turns the whole grid by 45 degrees.

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "host/Component.h"
#include "host/Reflection.h"
#include "host/SceneObject.h"
#include "host/Template.h"

namespace bt {

class LevelManager : public Component {
public:
    static void Reflect(Fields<LevelManager>& f);

    bool m_generateOnAwake = false;
    bool m_generateOnStart = true;
    int32_t m_mapRadius = 2;
    std::vector<glm::vec3> m_crossingPositionsList;
    std::vector<glm::vec3> m_grassPositionList;
    std::vector<const Template*> m_crossingPrefabList;
    std::vector<const Template*> m_centerPrefabList;
    std::vector<const Template*> m_wallPrefabList;
    float m_crossingLenght = 20.0f;
    Handle<SceneObject> m_wallParent;
    glm::vec3 m_startPosition{0.0f};
    int32_t m_wallPieceLenght = 10;
    int32_t m_wallLenght = 0;

    // Street clutter (cars, barricades, debris): static colliders standing on
    // the roads between crossings, placed after the crossings from the
    // gameplay stream, since they change where zombies can walk. Optional.
    std::vector<const Template*> m_clutterPrefabList;
    int32_t m_clutterCount = 0;
    // When set, its children (the wave director's spawn points) are moved onto
    // this layout's roads: crossings and road middles at least
    // m_spawnMinDistance from the block's centre (the player's start), clear
    // of clutter, drawn from the gameplay stream. Optional.
    Handle<SceneObject> m_spawnPointsParent;
    float m_spawnMinDistance = 15.0f;
    // Road points kept this far from any clutter piece, so spawns stay free.
    static constexpr float CLUTTER_CLEARANCE = 4.0f;
    // Lateral offsets of clutter from the road's middle line.
    static constexpr float CLUTTER_LANE = 2.0f;

    // Local (unturned) positions of the clutter placed and the spawn points'
    // new world positions, in order.
    std::vector<glm::vec3> m_clutterPositionList;
    std::vector<glm::vec3> m_spawnPositionList;

    void GenetareBlocks();
    void GenerateCityWalls();
    void GenerateWalls(int _wallLength);
    void MakeWallPiece(glm::vec3 _pos, float _rotation);
    void InstantiateNewCrossings(const std::vector<glm::vec3>& crossingsPostionsToGenerate);
    void GenerateOneCrossing(glm::vec3 _position);
    void GenerateGrass(glm::vec3 pos, Transform* _parent);
    void MakeOneGrass(glm::vec3 pos, Transform* _parent);
    bool CheckIfInsideWalls(glm::vec3 _pos) const;
    void GenerateClutter();
    void PlaceSpawnPoints();
    // Middles of the road stretches between neighbouring crossings (local).
    std::vector<glm::vec3> RoadMiddles() const;

    // Called for every piece made, with its world placement before the final
    // turn (for the arena tool and tests).
    struct Piece {
        enum class Kind { CROSSING, CENTRE, WALL, CLUTTER } kind;
        const Template* source;
        SceneObject* object;
    };
    std::function<void(const Piece&)> onPieceMade;
    // Set after generation: the generator's turn was applied.
    int32_t GenerationCount() const { return m_generations; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    const Template* Pick(const std::vector<const Template*>& list);
    // Partial Fisher-Yates: the first `count` entries become a uniform draw.
    void ShuffleFront(std::vector<glm::vec3>& v, size_t count);
    int32_t m_generations = 0;
};

}  // namespace bt
