// The hierarchy's passes over a deep chain and over a chain of diamonds
// (each level's two nodes sharing the next level's one), beside a bare walk
// of the same nodes: a loop with a stack that only reads each node's
// children. Linear shapes give times linear in the node count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"

namespace {

// iLevels counts the root, so the loop starts at 1: chain(1000) attaches 999 children, and an
// argument of 1 or less still gives the lone root.
TsgSmartPointer<TsgNode> chain(int iLevels)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pNode = spRoot.Get();
    for (int i = 1; i < iLevels; ++i) {
        auto* pChild = new TsgNode;
        pChild->SetLocalTranslate({1, 0, 0});
        pNode->AttachChild(pChild);
        pNode = pChild;
    }
    return spRoot;
}

// Each level adds three nodes below the current top, so n levels hold 3n + 1. The paths from the
// root double at each level: 10 levels have 31 nodes but 1024 paths to the last one.
TsgSmartPointer<TsgNode> diamonds(int iLevels)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pTop = spRoot.Get();
    for (int i = 0; i < iLevels; ++i) {
        auto* pLeft = new TsgNode;
        auto* pRight = new TsgNode;
        pTop->AttachChild(pLeft);
        pTop->AttachChild(pRight);
        auto* pNext = new TsgNode;
        pLeft->AttachChild(pNext);
        // The second attach gives pNext two holders, while GetParent can name only one of them;
        // bareWalk counts on that.
        pRight->AttachChild(pNext);
        pTop = pNext;
    }
    return spRoot;
}

// Each node once, from the parent it names, by an explicit stack.
std::int64_t bareWalk(TsgNode* pRoot)
{
    std::int64_t iCount = 0;
    std::vector<TsgNode*> apPending{pRoot};
    while (!apPending.empty()) {
        TsgNode* pNode = apPending.back();
        apPending.pop_back();
        ++iCount;
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            // The cast is unchecked and holds only because chain and diamonds attach nothing but
            // TsgNode.
            auto* pChild = static_cast<TsgNode*>(pNode->GetChild(i).Get());
            // Both holders of a shared node list it, but only the one it names as parent pushes
            // it. Without this test, diamonds(10) would count the last node 1024 times instead of
            // once.
            if (pChild != nullptr && pChild->GetParent() == pNode) {
                apPending.push_back(pChild);
            }
        }
    }
    return iCount;
}

void BM_ChainUpdate(benchmark::State& state)
{
    TsgSmartPointer<TsgNode> spRoot = chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        spRoot->UpdateWorldTransform(0.0f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainUpdate)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ChainVisit(benchmark::State& state)
{
    TsgSmartPointer<TsgNode> spRoot = chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t iCount = 0;
        // The pass and its count are made anew in each iteration, so their setup is part of the
        // measured time.
        TsgWalkPass pass(TsgWalkPass::VISIT);
        pass.m_visit = [&iCount](TsgSpatial*) { ++iCount; };
        TsgHierarchyWalk::Run(pass, spRoot.Get());
        benchmark::DoNotOptimize(iCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainVisit)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ChainBareWalk(benchmark::State& state)
{
    TsgSmartPointer<TsgNode> spRoot = chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareWalk(spRoot.Get()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainBareWalk)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_DiamondsUpdate(benchmark::State& state)
{
    TsgSmartPointer<TsgNode> spRoot = diamonds(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        spRoot->UpdateWorldTransform(0.0f);
    }
    // Items are nodes, not levels: an argument of 10 counts 31 per iteration, which keeps the rate
    // comparable with the chain's.
    state.SetItemsProcessed(state.iterations() * (3 * state.range(0) + 1));
}
// A pass that went down every path would double its work per level, about a billion visits to the
// last node at 30.
BENCHMARK(BM_DiamondsUpdate)->Arg(10)->Arg(20)->Arg(30)->Arg(10000);

void BM_DiamondsBareWalk(benchmark::State& state)
{
    TsgSmartPointer<TsgNode> spRoot = diamonds(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareWalk(spRoot.Get()));
    }
    state.SetItemsProcessed(state.iterations() * (3 * state.range(0) + 1));
}
BENCHMARK(BM_DiamondsBareWalk)->Arg(10)->Arg(20)->Arg(30)->Arg(10000);

}  // namespace
