// Fuzz target: arbitrary bytes as a scene stream of the multi-pass nodes and
// the objects they link, then what a frame asks of them: bounds, light
// vectors, the debug trees, the name searches and a draw of every loaded
// spatial through a recording renderer whose passes draw what they hold as
// the GL passes do (twice while open, once past the nesting bound), so that
// nesting and links cost here what they cost in a frame. The shared frame
// checks the load, save and reload; the sanitizers catch every read outside
// the data.
#include <cstdint>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/core/stream_fuzz_target.h"

namespace {

// The GL passes' shape without GL.
class PassRenderer : public FakeRenderer {
public:
    void DrawPlanarReflection(TsgPlanarReflection* p) override
    {
        pass([&] { TsgSpatial::DrawIfVisible(this, p->GetMirror()); }, p->GetSubtree());
    }
    void drawStencilPass(TsgPlanarShadow* p) override
    {
        pass([&] { TsgSpatial::DrawIfVisible(this, p->GetReceiver()); }, p->GetCaster());
    }
    void DrawBumpMap(TsgBumpMap* p) override
    {
        pass([&] {
            if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(p->GetChild())) {
                p->ComputeLightVectors(pMesh);
            }
        }, p->GetChild());
    }
    void DrawGlossMap(TsgGlossMap* p) override { pass([] {}, p->GetChild()); }
    void DrawTriMesh(TsgTriMesh*) override { ++m_iDraws; }

    long m_iDraws = 0;

private:
    template <class Extra>
    void pass(Extra extra, TsgSpatial* pHeld)
    {
        extra();
        if (m_iDepth >= TsgOpenGLRenderer::MAX_PASS_NESTING) {
            TsgSpatial::DrawIfVisible(this, pHeld);
            return;
        }
        ++m_iDepth;
        TsgSpatial::DrawIfVisible(this, pHeld);
        TsgSpatial::DrawIfVisible(this, pHeld);
        --m_iDepth;
    }
    int m_iDepth = 0;
};

void draw(TsgStream& stream)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<PassRenderer> spRenderer = new PassRenderer;
    spRenderer->m_pCamera = spCamera.Get();
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(stream.GetObjectAt(i))) {
            TsgSpatial::PropagateRenderState(nullptr, pSpatial);
            TsgSpatial::DrawIfVisible(spRenderer.Get(), pSpatial);
        }
    }
}

void exercise(TsgStream& stream)
{
    std::vector<TsgObject*> aFound;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->BuildStringTree(true);
        pObject->GetHeapSize();
        pObject->FindByName("n");
        pObject->CollectByName("n", aFound);
        if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject)) {
            pSpatial->UpdateFromRoot(0.5f);
        }
        if (auto* pBump = TsgObject::CastTo<TsgBumpMap>(pObject)) {
            for (int j = 0; j < stream.GetObjectCount(); ++j) {
                if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(stream.GetObjectAt(j))) {
                    pBump->ComputeLightVectors(pMesh);
                }
            }
            if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pBump->GetChild())) {
                pBump->ComputeLightVectors(pMesh);
            }
        }
    }
    draw(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    // The longest record of these classes is the triangle mesh's.
    static const stream_fuzz::Target target{"fuzz_tsg_multipass_stream", {}, 80, exercise, false, nullptr, &TsgTypeOf<TsgNode>};
    return stream_fuzz::run(target, pData, uSize);
}
