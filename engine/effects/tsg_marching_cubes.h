#pragma once

#include <array>
#include <cstdint>

// The marching-cubes case tables for the cube corners 0 to 7 at (x, y, z) =
// (0,0,0), (0,0,1), (0,1,1), (0,1,0), (1,0,0), (1,0,1), (1,1,1), (1,1,0) and
// the twelve edges (0,1), (1,2), (2,3), (3,0), (4,5), (5,6), (6,7), (7,4),
// (0,4), (1,5), (2,6), (3,7). A case sets bit k when corner k is below the
// iso value. Each row of the widely published triangle table lists
// triangles as edge triples ending with -1; with this corner numbering a
// triple emitted first, third, second faces the corners below the value.
struct TsgMarchingCubesTables {
    std::array<std::uint16_t, 256> m_aEdges;
    std::array<std::array<std::int8_t, 16>, 256> m_aTriangles;
};

const TsgMarchingCubesTables& TsgMarchingCubes();

inline constexpr std::array<std::array<std::uint8_t, 2>, 12> TSG_CUBE_EDGE_CORNERS{{
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
