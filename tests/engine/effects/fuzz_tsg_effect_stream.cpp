// Fuzz target: loads arbitrary bytes as a scene stream of meshes and the
// procedural effects and runs every effect's update and its core (what a
// draw computes, without GL) over the loaded objects, then the debug trees.
// The shared frame checks the load, save and reload; the sanitizers catch
// every read outside the data.
#include <cstdint>

#include "engine/core/tsg_stream.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/render/tsg_effect_geometry.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/stream_fuzz_target.h"

namespace {

// Counts what a draw would send, keeping nothing.
class CountingSink final : public TsgEffectSink {
public:
    void Begin(std::uint32_t) override { ++m_uPrimitives; }
    void End() override {}
    void Color(float, float, float, float) override {}
    void Normal(const TsgVector3f&) override {}
    void TexCoord(float, float) override {}
    void Vertex(const TsgVector3f&) override { ++m_uVertices; }
    std::size_t m_uPrimitives = 0;
    std::size_t m_uVertices = 0;
};

constexpr float VIEW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};

void exercise(TsgStream& stream)
{
    stream.RegisterTopLevel();
    stream.Prepare();
    stream.ClearRegistration();
    CountingSink sink;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->BuildStringTree(true);
        pObject->GetHeapSize();
        auto* pEffect = TsgObject::CastTo<TsgEffectState>(pObject);
        if (pEffect == nullptr) {
            continue;
        }
        pEffect->UpdateForTime(0.5f);
        if (auto* p = TsgObject::CastTo<TsgEffectBillboard>(pObject)) {
            p->Build(VIEW);
        } else if (auto* p = TsgObject::CastTo<TsgEffectSpikes>(pObject)) {
            p->Build();
        } else if (auto* p = TsgObject::CastTo<TsgEffectStream>(pObject)) {
            p->Emit(VIEW, sink);
        } else if (auto* p = TsgObject::CastTo<TsgEffectMetaballs>(pObject)) {
            if (p->GetPointCount() <= (1 << 15)) {
                p->Emit(sink);
            }
        } else if (auto* p = TsgObject::CastTo<TsgEffectTexDisplacement>(pObject)) {
            if (static_cast<std::int64_t>(p->m_iCellsX) * p->m_iCellsY <= (1 << 14)) {
                p->Emit(p->FindImage(), sink);
            }
        } else if (auto* p = TsgObject::CastTo<TsgEffectTCBCurveField>(pObject)) {
            p->Emit(sink);
        } else if (auto* p = TsgObject::CastTo<TsgEffectTCBCurveMorph>(pObject)) {
            p->Emit(sink);
        } else if (auto* p = TsgObject::CastTo<TsgEffectBillboardWithTrail>(pObject)) {
            p->BuildQuads(VIEW);
            p->EmitTrail(VIEW, sink);
        } else if (auto* p = TsgObject::CastTo<TsgEffectTexTransformer>(pObject)) {
            p->ComputeMatrix();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    // The longest effect record is the metaballs' 70 words.
    static const stream_fuzz::Target target{"fuzz_tsg_effect_stream", {}, 80, exercise, false, nullptr, &TsgTypeOf<TsgNode>};
    return stream_fuzz::run(target, pData, uSize);
}
