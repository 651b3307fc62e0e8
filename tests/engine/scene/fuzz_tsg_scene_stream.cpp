// Fuzz target: loads arbitrary bytes as a scene stream of hierarchy
// classes (nodes, special nodes, BSP and region nodes, portals, level-of-
// detail nodes, cameras, lights, render states, effects)
// and runs one frame's passes over every top-level spatial: propagation,
// controller passes, world update and its decomposition, bounds, draw and
// pick; then plays the first top-level object alone, as the importer keeps
// it. Aborts when a load leaves objects alive or a loaded scene does not
// save back to the same bytes; the sanitizers catch the rest.

#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_ambient_light.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_bsp_tree.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_convex_region_manager.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_portal.h"
#include "engine/scene/tsg_switch_node.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/core/stream_fuzz_target.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

// Slots reachable from the spatial, counting a shared child once per slot,
// up to the limit. Children shared between slots multiply a pass's work,
// so the passes only run on scenes of a bounded size.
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

void play(TsgSpatial* pSpatial, FakeRenderer& renderer)
{
    sceneLog().clear();
    TsgSpatial::PropagateRenderState(nullptr, pSpatial);
    pSpatial->UpdatePreprocessControllers(0.5f);
    pSpatial->UpdateWorldTransform(0.5f);
    pSpatial->DecomposeWorldMatrix();
    pSpatial->RefreshWorldBound();
    TsgSpatial::UpdateAncestorBounds(pSpatial);
    pSpatial->UpdatePostprocessControllers(0.5f);
    TsgSpatial::DrawIfVisible(&renderer, pSpatial);
    TsgSpatial::PickArray aResults;
    pSpatial->Pick({0, 0, -10}, {0, 0, 1}, aResults);
    pSpatial->GetHeapSize();
}

void exercise(TsgStream& stream)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    stream.BindToHost(nullptr);
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        pObject->BuildStringTree(true);
        if (auto* pCamera = TsgObject::CastTo<TsgCamera>(pObject)) {
            pCamera->Update(0.25f);
            TsgVector3f vOrigin, vDirection;
            pCamera->GetPickRay(3, 4, 16, 9, vOrigin, vDirection);
            renderer.m_pCamera = pCamera;
        }
        if (auto* pLight = TsgObject::CastTo<TsgLight>(pObject)) {
            pLight->UpdateControllers(0.25f);
        }
        auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject);
        if (pSpatial == nullptr || visitCount(pSpatial, 4000) >= 4000) {
            continue;
        }
        play(pSpatial, renderer);
    }
    sceneLog().clear();
}

// The root the importer kept, played as a frame plays it.
void playRoot(TsgObject* pRoot)
{
    auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pRoot);
    if (pSpatial == nullptr || visitCount(pSpatial, 4000) >= 4000) {
        return;
    }
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    play(pSpatial, renderer);
    sceneLog().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    static const stream_fuzz::Target target{"fuzz_tsg_scene_stream", {}, 48, exercise, false, playRoot, &TsgTypeOf<TsgNode>};
    return stream_fuzz::run(target, pData, uSize);
}
