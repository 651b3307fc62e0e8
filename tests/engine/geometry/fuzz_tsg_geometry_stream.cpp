// Fuzz target: loads arbitrary bytes as a scene stream of geometry (meshes,
// level-of-detail meshes, terrain pages, polylines, point sets, particles,
// screen polygons and their containers, shaders and their constants, CgFX
// states and Model effects),
// prepares it as a scene load does and runs one frame's passes and a pick
// over every top-level geometry, then the operations that read the arrays.
// Anything thrown out of these aborts the run; the shared frame checks the
// load, save and reload, and the sanitizers catch the rest.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polyline.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_terrain_page.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_constants.h"
#include "tests/engine/core/stream_fuzz_target.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

void exercise(TsgStream& stream)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetAxes({-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    stream.RegisterTopLevel();
    stream.Prepare();
    stream.ClearRegistration();
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        pObject->BuildStringTree(true);
        pObject->GetHeapSize();
        if (auto* pState = TsgObject::CastTo<TsgCgFXState>(pObject)) {
            // No effect file can come from a stream: nothing may change.
            pState->GetEffect();
            pState->bindCgFXParameters();
            TsgHostContext context(TsgHostContext::KIND_FRAME);
            pState->UpdateMatrices(&context);
            pState->PushParameterValues();
            pState->FindExtraData(0);
            pState->FindExtraData(0xFFFFFFFFu);
        }
        if (auto* pPolygon = TsgObject::CastTo<TsgScreenPolygon>(pObject)) {
            TsgDrawScreenPolygonMesh(&renderer, pPolygon);
        }
        auto* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject);
        if (pGeometry == nullptr) {
            continue;
        }
        TsgSpatial::PropagateRenderState(nullptr, pGeometry);
        // Every constant type with options in and out of the light slots.
        for (std::int32_t iType = -1; iType <= 24; ++iType) {
            for (std::int32_t iOption : {-1, 0, 3, 7, 8, 100}) {
                float afValue[16] = {};
                renderer.GetShaderConstantValue(afValue, &pGeometry->GetRenderStateSet(), iType, iOption);
            }
        }
        pGeometry->LoadShaderConstants(&renderer);
        pGeometry->UpdateWorldTransform(0.5f);
        pGeometry->RefreshWorldBound();
        TsgSpatial::DrawIfVisible(&renderer, pGeometry);
        if (auto* pClod = TsgObject::CastTo<TsgClodMesh>(pGeometry)) {
            pClod->SetTargetRecord(pClod->GetRecordQuantity() - 1);
            pClod->Draw(&renderer);
            pClod->SetTargetRecord(0);
            pClod->Draw(&renderer);
        }
        if (auto* pPage = TsgObject::CastTo<TsgTerrainPage>(pGeometry)) {
            for (int iPass = 0; iPass < 2; ++iPass) {
                pPage->ResetQueue();
                pPage->UpdateLod(&renderer, {0.5f, 0.5f, 3.0f}, {0, 0, -1}, iPass == 1);
                pPage->Draw(&renderer);
            }
            pPage->SampleHeight(0.5f, 0.25f);
        }
        TsgSpatial::PickArray aResults;
        pGeometry->Pick({0.25f, 0.25f, -10}, {0, 0, 1}, aResults);
        pGeometry->RefreshModelBound();
        if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pGeometry)) {
            pMesh->RecomputeModelNormals();
            // Corners outside a short index or position array are told to
            // the caller.
            try {
                for (std::int32_t t = 0; t < pMesh->GetTriangleQuantity() && t < 64; ++t) {
                    TsgVector3f a, b, c;
                    pMesh->GetTriangle(t, a, b, c);
                }
            } catch (const std::out_of_range&) {
            }
        }
        if (auto* pParticles = TsgObject::CastTo<TsgParticles>(pGeometry)) {
            pParticles->CopyNormalsToQuads();
            pParticles->CopyColorsToQuads();
        }
        if (auto* pLine = TsgObject::CastTo<TsgPolyline>(pGeometry)) {
            // Lines without normals for every vertex answer false.
            pLine->RecomputeModelNormals();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    // A geometry record takes some 50 field words.
    static const stream_fuzz::Target target{"fuzz_tsg_geometry_stream", {}, 72, exercise, false, nullptr, &TsgTypeOf<TsgNode>};
    return stream_fuzz::run(target, pData, uSize);
}
