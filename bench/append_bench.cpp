// What appending to a controller or an effect chain costs, one link at a
// time (AttachController, AttachEffect, SetNext on the tail), beside a bare
// loop over the same links: the owner keeps its chain's last link, so each
// append costs what the appended link does, not the chain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/scene/tsg_node.h"

namespace {

class AppendController;
class AppendEffect;
}  // namespace
template <>
inline constexpr TsgTypeRecord TsgTypeOf<AppendController>{&TsgTypeOf<TsgController>, "AppendController"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<AppendEffect>{&TsgTypeOf<TsgEffectState>, "AppendEffect"};
namespace {

class AppendController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<AppendController>; }
    bool Update(float) override { return false; }
};

class AppendEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<AppendEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
};

template <class Link>
std::vector<Link*> makeLinks(std::int64_t iCount)
{
    std::vector<Link*> apLinks;
    for (std::int64_t i = 0; i < iCount; ++i) {
        apLinks.push_back(new Link);
    }
    return apLinks;
}

// The links made and the chain let go outside the timing.
template <class Link, class Append>
void timeAppends(benchmark::State& state, Append append)
{
    for (auto _ : state) {
        state.PauseTiming();
        TsgSmartPointer<TsgNode> spOwner = new TsgNode;
        std::vector<Link*> apLinks = makeLinks<Link>(state.range(0));
        state.ResumeTiming();
        append(spOwner.Get(), apLinks);
        state.PauseTiming();
        for (Link* p : apLinks) {
            if (p->GetReferenceCount() == 0) {
                TsgSmartPointer<Link> spFree = p;  // on no chain (the floor)
            }
        }
        spOwner.Reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_AttachControllers(benchmark::State& state)
{
    timeAppends<AppendController>(state, [](TsgNode* pOwner, const std::vector<AppendController*>& apLinks) {
        for (AppendController* p : apLinks) {
            pOwner->AttachController(p);
        }
    });
}
BENCHMARK(BM_AttachControllers)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AttachEffects(benchmark::State& state)
{
    timeAppends<AppendEffect>(state, [](TsgNode* pOwner, const std::vector<AppendEffect*>& apLinks) {
        for (AppendEffect* p : apLinks) {
            pOwner->AttachEffect(p);
        }
    });
}
BENCHMARK(BM_AttachEffects)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LeadOnAtTheTail(benchmark::State& state)
{
    timeAppends<AppendController>(state, [](TsgNode* pOwner, const std::vector<AppendController*>& apLinks) {
        pOwner->AttachController(apLinks[0]);
        for (std::size_t i = 1; i < apLinks.size(); ++i) {
            apLinks[i - 1]->SetNext(apLinks[i]);
        }
    });
}
BENCHMARK(BM_LeadOnAtTheTail)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The floor: one plain write to each of the same links.
void BM_BareLoopOverTheLinks(benchmark::State& state)
{
    timeAppends<AppendController>(state, [](TsgNode*, const std::vector<AppendController*>& apLinks) {
        for (AppendController* p : apLinks) {
            p->SetMode(TsgController::POSTPROCESS);
        }
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_BareLoopOverTheLinks)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
