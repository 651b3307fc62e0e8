#pragma once
// Hand-made gloss map records and the shapes of them that tried the loop
// check of the link pass, for the tests and the benchmarks.

#include <cstdint>
#include <vector>

#include "tests/engine/scene/scene_record_bytes.h"

// A gloss map record with no slots, holding the spatial at uHeld (0: none).
inline StreamBytes& glossMap(StreamBytes& bytes, std::uint32_t uAddress, std::uint32_t uHeld)
{
    nodeFields(bytes, "TsgGlossMap", uAddress, 1, {});
    return bytes.I32(0).U32(uHeld).U32(0).U32(0);
}

// A chain of n nodes from the top-level root at address 1, k gloss maps in
// the slots of its last node, all holding one node with n nodes below it
// (with bHeld false the maps hold none, the records otherwise the same).
// Root first: both chains are linked before the maps take their link.
inline StreamBytes glossMapsAtChainFoot(int n, int k, bool bHeld)
{
    const auto uN = static_cast<std::uint32_t>(n);
    StreamBytes bytes;
    bytes.TopLevel();
    std::vector<std::uint32_t> aMaps;
    for (std::uint32_t u = 1; u <= static_cast<std::uint32_t>(k); ++u) {
        aMaps.push_back(2 * uN + 1 + u);
    }
    for (std::uint32_t u = 1; u <= uN; ++u) {
        nodeFields(bytes, "TsgNode", u, 1, u < uN ? std::vector<std::uint32_t>{u + 1} : aMaps);
    }
    for (std::uint32_t u = uN + 1; u <= 2 * uN + 1; ++u) {
        nodeFields(bytes, "TsgNode", u, 1, u <= 2 * uN ? std::vector<std::uint32_t>{u + 1} : std::vector<std::uint32_t>{});
    }
    for (std::uint32_t uMap : aMaps) {
        glossMap(bytes, uMap, bHeld ? uN + 1 : 0);
    }
    return bytes;
}
