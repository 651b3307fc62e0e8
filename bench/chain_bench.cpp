// What the walks along a chain of n controllers cost beside a bare loop over
// the same links: running them (the bounded walk with its scout) and a name
// search that finds nothing (each object once, through a set).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"

namespace {

class BenchController;
}
template <>
inline constexpr TsgTypeRecord TsgTypeOf<BenchController>{&TsgTypeOf<TsgController>, "BenchController"};
namespace {

class BenchController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<BenchController>; }
    bool Update(float fTime) override
    {
        m_fTime = fTime;
        return false;
    }
    float m_fTime = 0.0f;
};

// An object with a chain of n controllers, attached back to front so each
// link is appended to a chain of one.
TsgSmartPointer<TsgObject> chainOf(std::int64_t iCount)
{
    TsgSmartPointer<TsgObject> spOwner = new TsgObject;
    std::vector<TsgSmartPointer<BenchController>> aspLinks;
    for (std::int64_t i = 0; i < iCount; ++i) {
        aspLinks.emplace_back(new BenchController);
    }
    for (std::size_t i = 0; i + 1 < aspLinks.size(); ++i) {
        aspLinks[i]->SetNext(aspLinks[i + 1].Get());
    }
    spOwner->AttachController(aspLinks[0].Get());
    return spOwner;
}

void BM_RunChain(benchmark::State& state)
{
    TsgSmartPointer<TsgObject> spOwner = chainOf(state.range(0));
    float fTime = 0.0f;
    for (auto _ : state) {
        TsgRunControllers(spOwner.Get(), fTime += 1.0f);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_NameSearchAlongChain(benchmark::State& state)
{
    TsgSmartPointer<TsgObject> spOwner = chainOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(spOwner->GetFirstController()->FindByName("none"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NameSearchAlongChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

// The floor: a plain loop through the next links, each updated.
void BM_BareLoopOfTheChain(benchmark::State& state)
{
    TsgSmartPointer<TsgObject> spOwner = chainOf(state.range(0));
    float fTime = 0.0f;
    for (auto _ : state) {
        fTime += 1.0f;
        for (TsgController* p = spOwner->GetFirstController(); p != nullptr; p = p->GetNext()) {
            p->Update(fTime);
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BareLoopOfTheChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
