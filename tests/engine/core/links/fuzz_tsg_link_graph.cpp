// Builds a graph of engine objects from the input through the engine's own
// calls (tests/engine/core/links/link_graph.h), saves it, loads it in the
// writer's order and in others, and aborts when the load breaks the rule
// the check states, or when anything stays alive after.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/core/links/link_graph.h"
#include "tests/engine/core/links/link_graph_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    const int iLive = TsgObject::GetLiveCount();
    {
        std::size_t uAt = 0;
        link_graph::Draw draw([&] { return uAt < uSize ? pData[uAt++] : std::uint8_t{0}; });
        link_graph::Graph graph;
        graph.Build(draw);
        const std::string sBroken = link_graph::roundTrip(graph, static_cast<std::uint32_t>(uSize));
        if (!sBroken.empty()) {
            std::fprintf(stderr, "fuzz_tsg_link_graph: %s\n", sBroken.c_str());
            std::abort();
        }
    }
    if (TsgObject::GetLiveCount() != iLive) {
        std::fprintf(stderr, "fuzz_tsg_link_graph: objects left alive\n");
        std::abort();
    }
    return 0;
}
