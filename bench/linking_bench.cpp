// What the linking calls cost against a bare walk over the same nodes: a
// chain linked in pairs (each node given its leaf, then hung below the one
// before it, from the root down), a fan built by AttachChild and by
// SetChild. Each call sees every holder, and stays linear overall.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/scene/tsg_node.h"

namespace {

std::vector<TsgSmartPointer<TsgNode>> makeNodes(std::int64_t iCount)
{
    std::vector<TsgSmartPointer<TsgNode>> aspNodes;
    aspNodes.reserve(static_cast<std::size_t>(iCount));
    for (std::int64_t i = 0; i < iCount; ++i) {
        aspNodes.emplace_back(new TsgNode);
    }
    return aspNodes;
}

void BM_ChainInPairs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto aspNodes = makeNodes(state.range(0));
        auto aspLeaves = makeNodes(state.range(0));
        for (std::size_t i = 0; i < aspNodes.size(); ++i) {
            aspNodes[i]->AttachChild(aspLeaves[i].Get());
        }
        state.ResumeTiming();
        for (std::size_t i = 1; i < aspNodes.size(); ++i) {
            aspNodes[i - 1]->AttachChild(aspNodes[i].Get());
        }
        state.PauseTiming();
        aspLeaves.clear();
        aspNodes.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainInPairs)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FanByAttachChild(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto aspNodes = makeNodes(state.range(0));
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        state.ResumeTiming();
        for (const auto& sp : aspNodes) {
            spRoot->AttachChild(sp.Get());
        }
        state.PauseTiming();
        spRoot.Reset();
        aspNodes.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FanByAttachChild)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FanBySetChild(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto aspNodes = makeNodes(state.range(0));
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        state.ResumeTiming();
        for (std::size_t i = 0; i < aspNodes.size(); ++i) {
            spRoot->SetChild(static_cast<std::int32_t>(i), aspNodes[i].Get());
        }
        state.PauseTiming();
        spRoot.Reset();
        aspNodes.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FanBySetChild)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// One attach under the foot of a short chain, of a node holding n leaves:
// the loop check takes a link from each side by turns, so the holder's few
// links above bound it whatever the target's fan-out.
void BM_WideTargetUnderAShortChain(benchmark::State& state)
{
    auto aspChain = makeNodes(8);
    for (std::size_t i = 1; i < aspChain.size(); ++i) {
        aspChain[i - 1]->AttachChild(aspChain[i].Get());
    }
    TsgSmartPointer<TsgNode> spWide = new TsgNode;
    for (const auto& sp : makeNodes(state.range(0))) {
        spWide->AttachChild(sp.Get());
    }
    for (auto _ : state) {
        aspChain.back()->SetChild(0, spWide.Get());
        aspChain.back()->SetChild(0, nullptr);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WideTargetUnderAShortChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

// One attach of a leaf under the foot of an n-deep chain: the target has
// nothing below it, so the check ends at once however deep the holder.
void BM_LeafUnderADeepChain(benchmark::State& state)
{
    auto aspChain = makeNodes(state.range(0));
    for (std::size_t i = 1; i < aspChain.size(); ++i) {
        aspChain[i - 1]->AttachChild(aspChain[i].Get());
    }
    TsgSmartPointer<TsgNode> spLeaf = new TsgNode;
    for (auto _ : state) {
        aspChain.back()->SetChild(0, spLeaf.Get());
        aspChain.back()->SetChild(0, nullptr);
    }
    for (std::size_t i = 1; i < aspChain.size(); ++i) {
        aspChain[i - 1]->DetachChildAt(0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LeafUnderADeepChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

// The same nodes walked once, child by child, as the bound to compare with.
void BM_BareWalkOfTheChain(benchmark::State& state)
{
    auto aspNodes = makeNodes(state.range(0));
    for (std::size_t i = 1; i < aspNodes.size(); ++i) {
        aspNodes[i - 1]->AttachChild(aspNodes[i].Get());
    }
    for (auto _ : state) {
        std::int64_t iVisited = 0;
        for (TsgSpatial* p = aspNodes[0].Get(); p != nullptr;) {
            ++iVisited;
            auto* pNode = TsgObject::CastTo<TsgNode>(p);
            p = pNode != nullptr ? pNode->GetChild(0).Get() : nullptr;
        }
        benchmark::DoNotOptimize(iVisited);
    }
    for (std::size_t i = 1; i < aspNodes.size(); ++i) {
        aspNodes[i - 1]->DetachChildAt(0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BareWalkOfTheChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
