/*
 * Lays out a fixed arena on an axis-aligned grid and turns it by 45 degrees as it goes, applying
 * one quaternion to each centre and storing it as each box's rotation. The boxes come first; the
 * ground and all of them are then copied into the triangle soup, so physics and navmesh see the
 * same shapes. Nothing is random, so repeated calls give the same level.
 */
#include "ArenaLevel.h"

#include <cmath>

namespace {

constexpr float CROSSING = 20.0f;
constexpr int RADIUS = 2;

}  // namespace

ArenaLevel ArenaLevel::Make() {
    ArenaLevel level;
    const glm::quat turn = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    // The slab is 0.5 thick with its centre at -0.25, which puts its top at y = 0, the height the
    // boxes are placed from.
    level.Ground = ArenaBox{{0, -0.25f, 0}, {52, 0.25f, 52}, turn};
    int cell = 0;
    for (int i = -RADIUS; i < RADIUS; ++i) {
        for (int j = -RADIUS; j < RADIUS; ++j, ++cell) {
            const glm::vec3 centre((static_cast<float>(i) + 0.5f) * CROSSING, 0,
                                   (static_cast<float>(j) + 0.5f) * CROSSING);
            // With four cells per row, cell % 4 equals j + 2, so the parks are the four cells with
            // j = 1.
            if (cell % 4 != 3) {
                // Building block: one or two buildings of varied height.
                const float height = 6.0f + static_cast<float>((cell * 7) % 5) * 6.0f;
                // Heights run from 6 to 30: cell 0 gives 6, cell 1 gives 18, cell 2 gives 30.
                // HalfExtents take half of that, and so does the centre, so the base rests on the
                // ground.
                if (cell % 2 == 0) {
                    level.Boxes.push_back(
                        {turn * (centre + glm::vec3(0, height * 0.5f, 0)), {5, height * 0.5f, 5}, turn});
                } else {
                    level.Boxes.push_back({turn * (centre + glm::vec3(-2.5f, height * 0.5f, 0)),
                                           {2.2f, height * 0.5f, 5},
                                           turn});
                    // The second building is half as tall as the first, and a gap of 0.6 is left
                    // between them.
                    level.Boxes.push_back({turn * (centre + glm::vec3(2.5f, height * 0.25f, 0)),
                                           {2.2f, height * 0.25f, 5},
                                           turn});
                }
            } else {
                for (int t = 0; t < 6; ++t) {
                    // 1.047 radians is about 60 degrees, so six trunks close the circle.
                    const float a = static_cast<float>(t) * 1.047f;
                    level.Boxes.push_back(
                        {turn * (centre + glm::vec3(std::cos(a) * 3.5f, 0.8f, std::sin(a) * 3.5f)),
                         {0.2f, 0.8f, 0.2f},
                         turn});
                }
            }
        }
    }
    // Wall ring at the block's edge.
    const float h = 50.0f;
    for (const float s : {-1.0f, 1.0f}) {
        level.Boxes.push_back({turn * glm::vec3(s * h, 1, 0), {0.4f, 1, h}, turn});
        level.Boxes.push_back({turn * glm::vec3(0, 1, s * h), {h, 1, 0.4f}, turn});
    }
    level.Soup.AddBox(level.Ground.Center, level.Ground.HalfExtents, level.Ground.Rotation);
    for (const auto& b : level.Boxes) {
        level.Soup.AddBox(b.Center, b.HalfExtents, b.Rotation);
    }
    // Street points along the grid lines between crossings.
    for (int i = -RADIUS; i <= RADIUS; ++i) {
        for (int k = 0; k < 40; ++k) {
            // Forty points 2.3 apart run from -45 to 44.7, short of the walls at 50. Five lines in
            // two directions give 400 points, alternating between the directions.
            const float d = -45.0f + static_cast<float>(k) * 2.3f;
            level.StreetPoints.push_back(turn * glm::vec3(static_cast<float>(i) * CROSSING, 0, d));
            level.StreetPoints.push_back(turn * glm::vec3(d, 0, static_cast<float>(i) * CROSSING));
        }
    }
    return level;
}
