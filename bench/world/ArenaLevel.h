#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "host/mesh/TriangleSoup.h"

// A representative city-block arena: a 5 x 5 grid of crossings 20 m apart
// (about 100 m square), twelve building blocks, four parks with tree trunks,
// a wall ring, all turned 45 degrees like the generated levels.
struct ArenaBox {
    glm::vec3 Center;
    glm::vec3 HalfExtents;
    glm::quat Rotation;
};

struct ArenaLevel {
    std::vector<ArenaBox> Boxes;          // buildings, trunks, walls
    ArenaBox Ground;                      // one slab under everything
    bt::mesh::TriangleSoup Soup;          // all of it as triangles (navmesh input)
    std::vector<glm::vec3> StreetPoints;  // points on the roads, for spawning

    static ArenaLevel Make();
};
