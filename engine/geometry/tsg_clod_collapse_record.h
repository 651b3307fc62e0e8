#pragma once

#include <cstdint>
#include <vector>

// One edge collapse of a continuous level-of-detail mesh: the removed
// vertex merges into the kept one; the positions are the index-array
// entries that hold the removed vertex one level finer and hold the kept
// vertex from this level on.
struct TsgClodCollapseRecord {
    std::int32_t m_iKept = -1;
    std::int32_t m_iRemoved = -1;
    std::int32_t m_iVertexQuantity = 0;
    std::int32_t m_iTriangleQuantity = 0;
    std::vector<std::int32_t> m_aiPositions;
};
