// Fuzz target: loads arbitrary bytes as a scene stream of animation classes
// (Kiro controllers of every kind, IK chains, morphs, keyframe, point,
// particle and skin controllers, with nodes and meshes to drive) and runs
// what a scene player does with them under a host context: the import
// pass that builds engine tracks, the bind pass, every top-level
// controller's update and one frame's passes over every top-level spatial;
// then two frames of the first top-level object alone, as the importer
// keeps it. Aborts when a load leaves objects alive or a scene does not
// save back to the same bytes; the sanitizers catch the rest.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_keyframe_controller.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/animation/geometry/tsg_point_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/animation/tsg_color_rgb_kiro_controller.h"
#include "engine/animation/tsg_euler_kiro_controller.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_int_kiro_controller.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"
#include "engine/animation/tsg_quaternion_kiro_controller.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/tick_clock.h"
#include "tests/engine/core/stream_fuzz_target.h"

namespace {

// The timing warning answers at once instead of waiting for a viewer.
const bool g_bQuiet = [] { return setenv("DUSK_NONINTERACTIVE", "1", 0) == 0; }();

int visitCount(TsgSpatial* pSpatial, int iLimit)
{
    std::vector<TsgSpatial*> aOpen{pSpatial};
    int iCount = 0;
    while (!aOpen.empty() && iCount < iLimit) {
        TsgSpatial* p = aOpen.back();
        aOpen.pop_back();
        ++iCount;
        if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
            for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
                if (TsgSmartPointer<TsgSpatial> spChild = pNode->GetChild(i)) {
                    aOpen.push_back(spChild.Get());
                }
            }
        }
    }
    return iCount;
}

void play(TsgSpatial* pSpatial)
{
    pSpatial->UpdatePreprocessControllers(0.5f);
    pSpatial->UpdateWorldTransform(0.5f);
    pSpatial->RefreshWorldBound();
    pSpatial->UpdatePostprocessControllers(0.5f);
    if (TsgNode* pParent = pSpatial->GetParent()) {
        pParent->RefreshWorldBound();
        TsgSpatial::UpdateAncestorBounds(pParent);
    }
}

void exercise(TsgStream& stream)
{
    (void)g_bQuiet;
    TickClockC clock(120, 8, 2);
    TsgHostContext context(nullptr, &clock);
    TsgHostContextScope scope(context);
    stream.ResolveHostFiles(&context);
    stream.BindToHost(&context);
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        TsgStringTreePtr pTree = pObject->BuildStringTree(true);
        for (int c = 0; c < pTree->GetChildCount() && c < 64; ++c) {
            pTree->ExpandChild(c);
        }
        pObject->GetHeapSize();
        if (auto* pKiro = TsgObject::CastTo<TsgKiroController>(pObject)) {
            pKiro->ComputeTimeRange();
            pKiro->GetTargetName();
            pKiro->mapOutOfRangeTime(-5000);
        }
        if (auto* pController = TsgObject::CastTo<TsgController>(pObject)) {
            pController->Update(0.5f);
            pController->Update(-3.0f);
        }
        auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject);
        if (pSpatial == nullptr || visitCount(pSpatial, 4000) >= 4000) {
            continue;
        }
        play(pSpatial);
    }
}

// The root the importer kept, played as a frame plays it.
void playRoot(TsgObject* pRoot)
{
    auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pRoot);
    if (pSpatial == nullptr || visitCount(pSpatial, 4000) >= 4000) {
        return;
    }
    TickClockC clock(120, 8, 2);
    TsgHostContext context(nullptr, &clock);
    TsgHostContextScope scope(context);
    play(pSpatial);
    play(pSpatial);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    static const stream_fuzz::Target target{"fuzz_tsg_animation_stream", {}, 64, exercise, true, playRoot, &TsgTypeOf<TsgNode>};
    return stream_fuzz::run(target, pData, uSize);
}
