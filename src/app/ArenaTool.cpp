/*
 * Checks the options, builds an engine with the game data and world systems, and runs the level
 * generator once on a fresh object. A callback collects the pieces as the generator makes them;
 * their placements are then turned back into the generator's own frame and written as JSON. The
 * navigation mesh is built last, once the pieces stand. Bad options return 2, failed loading
 * returns 1, and both leave the output stream untouched.
 */
#include "app/ArenaTool.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "app/GameSetup.h"
#include "arena/LevelManager.h"
#include "host/Scene.h"
#include "host/world/NavigationSystem.h"
#include "host/world/PhysicsSystem.h"
#include "host/world/WorldSetup.h"

namespace bt {

int RunArenaTool(const ArenaToolOptions& o, std::ostream& out, std::ostream& err) {
    if (o.wallPiece < 1 || o.wallPiece > ArenaToolOptions::MAX_WALL_PIECE) {
        err << "blocktide: --wall-piece must be from 1 to " << ArenaToolOptions::MAX_WALL_PIECE << "\n";
        return 2;
    }
    if (o.radius < 0 || o.radius > ArenaToolOptions::MAX_RADIUS) {
        err << "blocktide: --radius must be from 0 to " << ArenaToolOptions::MAX_RADIUS << "\n";
        return 2;
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(o.crossing > 0.0f) || o.crossing > ArenaToolOptions::MAX_CROSSING) {
        err << "blocktide: --crossing must be above 0 and at most " << ArenaToolOptions::MAX_CROSSING << "\n";
        return 2;
    }
    EngineOptions eo;
    eo.seed = o.seed;
    eo.assetDir = o.assetDir.empty() ? DefaultAssetDir() : o.assetDir;
    Engine engine(eo);
    std::string e = LoadGameData(engine);
    // Declared after the engine, so it is destroyed before it.
    WorldSystems world;
    if (e.empty()) e = CreateWorldSystems(engine, world);
    if (!e.empty()) {
        err << "blocktide: " << e << "\n";
        return 1;
    }
    SceneObject* root = engine.GetScene().CreateObject("City");
    // The object stays inactive until the generator's fields, template lists and callback are set.
    root->SetActive(false);
    auto* lm = root->AddComponent<LevelManager>();
    lm->m_generateOnStart = false;
    lm->m_mapRadius = o.radius;
    lm->m_crossingLenght = o.crossing;
    lm->m_wallPieceLenght = o.wallPiece;
    SceneObject* walls = engine.GetScene().CreateObject("Walls", &root->GetTransform());
    lm->m_wallParent = walls;
    // The name's prefix picks the list, and "Park " and "Block " templates share the one for
    // centres. The trailing space is part of the match, so "Wallpaper" would not count as a wall.
    for (const std::string& name : engine.Templates().Names()) {
        const Template* t = engine.Templates().Find(name);
        if (name.rfind("Crossing ", 0) == 0) lm->m_crossingPrefabList.push_back(t);
        if (name.rfind("Park ", 0) == 0 || name.rfind("Block ", 0) == 0) lm->m_centerPrefabList.push_back(t);
        if (name.rfind("Wall ", 0) == 0) lm->m_wallPrefabList.push_back(t);
    }
    // The ordered type prints keys as they were inserted, and creating the three arrays up front
    // keeps them in the output even when they are empty.
    nlohmann::ordered_json j;
    j["crossings"] = nlohmann::json::array();
    j["centres"] = nlohmann::json::array();
    j["walls"] = nlohmann::json::array();
    std::vector<LevelManager::Piece> made;
    lm->onPieceMade = [&made](const LevelManager::Piece& p) { made.push_back(p); };
    root->SetActive(true);
    lm->GenetareBlocks();
    // Report world placements before the final 45-degree turn: placements in
    // the generator's frame (it sits at the origin with no other turn).
    const glm::quat unturn = glm::inverse(root->GetTransform().Rotation());
    for (const auto& p : made) {
        Transform& t = p.object->GetTransform();
        const glm::vec3 pos = root->GetTransform().InverseTransformPoint(t.Position());
        const glm::quat rot = unturn * t.Rotation();
        // Yaw from the forward vector: robust for any turn about Y.
        const glm::vec3 fwd = rot * glm::vec3(0, 0, 1);
        // A piece facing +Z gives 0 and one facing +X gives 90. atan2 answers from -180 to 180, so
        // negative turns are moved up by 360: -90 is printed as 270.
        float yaw = glm::degrees(std::atan2(fwd.x, fwd.z));
        if (yaw < -0.01f) yaw += 360.0f;
        if (std::abs(yaw - 360.0f) < 0.01f) yaw = 0.0f;
        const glm::vec3 s = t.LocalScale();
        nlohmann::ordered_json item;
        item["template"] = p.source->Name();
        // Rounding to thousandths hides float noise left by the turn back: 19.99998 becomes 20.
        item["position"] = {std::round(pos.x * 1000.0f) / 1000.0f, std::round(pos.y * 1000.0f) / 1000.0f,
                            std::round(pos.z * 1000.0f) / 1000.0f};
        item["rotationY"] = std::round(yaw * 1000.0f) / 1000.0f;
        item["scale"] = {s.x, s.y, s.z};
        const char* key = p.kind == LevelManager::Piece::Kind::CROSSING ? "crossings"
                          : p.kind == LevelManager::Piece::Kind::CENTRE ? "centres"
                                                                        : "walls";
        j[key].push_back(item);
    }
    // A failed build does not fail the tool: its message goes into the JSON under "navmesh", and
    // the result is still 0.
    const std::string navErr = world.navigation->Build();
    nlohmann::ordered_json nav;
    // Without a mesh the count is 0.
    nav["polygons"] = world.navigation->Mesh() ? world.navigation->Mesh()->PolygonCount() : 0;
    if (o.profile) nav["buildMs"] = std::round(world.navigation->LastBuildMs() * 100.0) / 100.0;
    if (!navErr.empty()) nav["error"] = navErr;
    j["navmesh"] = nav;
    out << j.dump(2) << "\n";
    return 0;
}

}  // namespace bt
