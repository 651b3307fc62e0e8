/*
 * Computes the 256 marching-cubes cases from the cube's geometry instead of listing them. For each
 * case buildCase marks the edges the surface crosses, joins them face by face into segments,
 * follows the segments round into closed loops and cuts each loop into a fan of triangles. The
 * tables are built once, on the first call of TsgMarchingCubes, and shared by reference after
 * that.
 */
#include "engine/effects/tsg_marching_cubes.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int CORNER_POSITION[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                                       {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
// Each face's corners in cyclic order.
constexpr int FACE_CORNERS[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

int edgeOf(int a, int b)
{
    // Matches the corners in either order. Neighbours in a FACE_CORNERS row always form an edge,
    // so the calls from buildCase don't meet the -1.
    for (int e = 0; e < 12; ++e) {
        const auto& pair = TSG_CUBE_EDGE_CORNERS[static_cast<std::size_t>(e)];
        if ((pair[0] == a && pair[1] == b) || (pair[0] == b && pair[1] == a)) {
            return e;
        }
    }
    return -1;
}

// Twice the edge's midpoint, in integers.
void midpoint2(int e, int out[3])
{
    // Doubling keeps the midpoints exact, and the orientation test needs only a sign, so the scale
    // doesn't matter.
    const auto& pair = TSG_CUBE_EDGE_CORNERS[static_cast<std::size_t>(e)];
    for (int k = 0; k < 3; ++k) {
        out[k] = CORNER_POSITION[pair[0]][k] + CORNER_POSITION[pair[1]][k];
    }
}

void buildCase(int iCase, TsgMarchingCubesTables& tables)
{
    auto below = [iCase](int c) { return ((iCase >> c) & 1) != 0; };
    std::uint16_t uMask = 0;
    for (int e = 0; e < 12; ++e) {
        const auto& pair = TSG_CUBE_EDGE_CORNERS[static_cast<std::size_t>(e)];
        // An edge is crossed when just one of its ends is below. Case 1, with only corner 0 below,
        // crosses edges 0, 3 and 8 and gets the mask 0x109.
        if (below(pair[0]) != below(pair[1])) {
            uMask = static_cast<std::uint16_t>(uMask | (1u << e));
        }
    }
    tables.m_aEdges[static_cast<std::size_t>(iCase)] = uMask;

    // Segments on the faces: every crossed edge lies on two faces, so each
    // gets two neighbours and the segments close into loops.
    int aNeighbours[12][2];
    int aDegree[12] = {};
    auto link = [&](int a, int b) {
        aNeighbours[a][aDegree[a]++] = b;
        aNeighbours[b][aDegree[b]++] = a;
    };
    for (const auto& face : FACE_CORNERS) {
        int aCrossed[4];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const int a = face[k];
            const int b = face[(k + 1) % 4];
            if (below(a) != below(b)) {
                aCrossed[n++] = k;
            }
        }
        auto edgeAt = [&](int k) { return edgeOf(face[k % 4], face[(k + 1) % 4]); };
        // Walking round a face returns to the starting corner, so the number of crossings is 0, 2
        // or 4. Four means that diagonal corners agree, which leaves two ways to pair the edges.
        if (n == 2) {
            link(edgeAt(aCrossed[0]), edgeAt(aCrossed[1]));
        } else if (n == 4) {
            // Cut off each corner below: corner k sits between edges k - 1 and k.
            const int iFirst = below(face[0]) ? 0 : 1;
            // The pairing depends only on which corners are below, so two cubes sharing the face
            // choose the same segments and the surface has no crack there. With corners 0 and 2
            // below on the first face, edge 3 joins edge 0 and edge 1 joins edge 2.
            for (int k = iFirst; k < 4; k += 2) {
                link(edgeAt(k + 3), edgeAt(k));
            }
        }
    }

    auto& row = tables.m_aTriangles[static_cast<std::size_t>(iCase)];
    row.fill(-1);
    std::size_t uOut = 0;
    bool aUsed[12] = {};
    // A case can hold several separate loops; each pass starts one at the lowest crossed edge not
    // yet used.
    for (int iStart = 0; iStart < 12; ++iStart) {
        if (((uMask >> iStart) & 1) == 0 || aUsed[iStart]) {
            continue;
        }
        std::vector<int> aLoop{iStart};
        aUsed[iStart] = true;
        int iPrev = -1;
        int iCur = iStart;
        for (;;) {
            // Goes on to the neighbour it did not come from. Two different edges share at most one
            // face, so the neighbours differ and a loop has at least three edges.
            const int iNext = aNeighbours[iCur][0] != iPrev ? aNeighbours[iCur][0] : aNeighbours[iCur][1];
            if (iNext == iStart) {
                break;
            }
            aUsed[iNext] = true;
            aLoop.push_back(iNext);
            iPrev = iCur;
            iCur = iNext;
        }
        // Orient the loop so that its normal points to the corners below.
        long aNormal[3] = {};
        long aWant[3] = {};
        for (std::size_t i = 0; i < aLoop.size(); ++i) {
            int p[3], q[3];
            midpoint2(aLoop[i], p);
            midpoint2(aLoop[(i + 1) % aLoop.size()], q);
            aNormal[0] += static_cast<long>(p[1] - q[1]) * (p[2] + q[2]);
            aNormal[1] += static_cast<long>(p[2] - q[2]) * (p[0] + q[0]);
            aNormal[2] += static_cast<long>(p[0] - q[0]) * (p[1] + q[1]);
            const auto& pair = TSG_CUBE_EDGE_CORNERS[static_cast<std::size_t>(aLoop[i])];
            const int iBelow = below(pair[0]) ? pair[0] : pair[1];
            const int iAbove = below(pair[0]) ? pair[1] : pair[0];
            for (int k = 0; k < 3; ++k) {
                aWant[k] += CORNER_POSITION[iBelow][k] - CORNER_POSITION[iAbove][k];
            }
        }
        // A negative dot product means the loop runs the wrong way round. Reversing all but the
        // first element keeps the fan's starting edge.
        if (aNormal[0] * aWant[0] + aNormal[1] * aWant[1] + aNormal[2] * aWant[2] < 0) {
            std::reverse(aLoop.begin() + 1, aLoop.end());
        }
        // A fan from the loop's lowest edge.
        const std::size_t n = aLoop.size();
        // Stored against that orientation: the draw emits first, third, second.
        for (std::size_t k = 1; k + 1 < n && uOut + 3 < row.size(); ++k) {
            row[uOut++] = static_cast<std::int8_t>(aLoop[0]);
            row[uOut++] = static_cast<std::int8_t>(aLoop[n - k]);
            row[uOut++] = static_cast<std::int8_t>(aLoop[n - k - 1]);
        }
    }
}

TsgMarchingCubesTables buildTables()
{
    TsgMarchingCubesTables tables{};
    for (int i = 0; i < 256; ++i) {
        buildCase(i, tables);
    }
    return tables;
}

}  // namespace

const TsgMarchingCubesTables& TsgMarchingCubes()
{
    static const TsgMarchingCubesTables s_kTables = buildTables();
    return s_kTables;
}
