// What the renderer base does for every renderer: constants only for the
// bound programs, the engine values of each constant type, the release
// walks, its debug tree and name searches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/geometry/tsg_renderer_release.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/raw_links.h"

namespace {

// Records in call order what a renderer is asked to load or release, and lets a test choose the
// bound programs. Both constant overrides share one list, so it shows the loads of the two stages
// together. The lists hold plain pointers; the objects are kept alive by the tests.
class BaseRenderer : public FakeRenderer {
public:
    // Sets the current programs without a bind, so that a pair the mesh does not have can be set
    // up.
    void SetCurrent(TsgObject* pVertex, TsgObject* pPixel)
    {
        m_pCurrentVertexShader = pVertex;
        m_pCurrentPixelShader = pPixel;
    }
    void LoadVertexShaderConstants(TsgShaderConstants* p, TsgGeometry*) override { m_aLoaded.push_back(p); }
    void LoadPixelShaderConstants(TsgShaderConstants* p, TsgGeometry*) override { m_aLoaded.push_back(p); }
    void ReleaseTexture(TsgObject* p) override { m_aReleasedTextures.push_back(p); }
    std::vector<TsgShaderConstants*> m_aLoaded;
    std::vector<TsgObject*> m_aReleasedTextures;
};

// Loading depends on the pair of programs: both bound shaders must be the mesh's own, with null
// matching null. The mesh has a vertex shader and no pixel shader, so a bound pixel program blocks
// even the vertex constants. With (vertex, null) bound the vertex constants load, and the pixel
// constants still do not, as the mesh has no pixel shader for them.
TEST(TsgRendererBase, ConstantsLoadOnlyForTheBoundPrograms)
{
    TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh;
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    TsgSmartPointer<TsgPixelShader> spPixel = new TsgPixelShader;
    TsgSmartPointer<TsgShaderConstants> spVertexConstants = new TsgShaderConstants;
    TsgSmartPointer<TsgShaderConstants> spPixelConstants = new TsgShaderConstants;
    spMesh->SetVertexShader(spVertex.Get());
    spMesh->SetVertexShaderConstants(spVertexConstants.Get());
    spMesh->SetPixelShaderConstants(spPixelConstants.Get());
    BaseRenderer renderer;
    renderer.SetCurrent(spVertex.Get(), spPixel.Get());
    spMesh->LoadShaderConstants(&renderer);
    EXPECT_TRUE(renderer.m_aLoaded.empty()) << "the pixel program is not the mesh's";
    renderer.SetCurrent(spVertex.Get(), nullptr);
    spMesh->LoadShaderConstants(&renderer);
    EXPECT_EQ(renderer.m_aLoaded, (std::vector<TsgShaderConstants*>{spVertexConstants.Get()}));
    // A null renderer is accepted and loads nothing, so the count stays at 1.
    spMesh->LoadShaderConstants(nullptr);
    EXPECT_EQ(renderer.m_aLoaded.size(), 1u);
}

// Asks for constants by type number and compares the four floats written. Fog, material and light
// values come from the mesh's render state set and the location from the attached camera, so both
// must be in place before the table runs. For the light types the option is the light's slot.
TEST(TsgRendererBase, ConstantValuesOfTheEngineTypes)
{
    TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh;
    auto* pMaterial = new TsgMaterialState;
    pMaterial->SetEmissive({0.1f, 0.2f, 0.3f});
    pMaterial->SetShininess(0.25f);
    auto* pFog = new TsgFogState;
    pFog->SetEnabled(true);
    pFog->SetStart(2.0f);
    pFog->SetEnd(9.0f);
    pFog->SetDensity(0.5f);
    pFog->SetColor({0.5f, 0.6f, 0.7f});
    auto* pLights = new TsgLightState;
    auto* pPoint = new TsgPointLight;
    pPoint->SetLocation({1, 2, 3});
    pPoint->SetAmbient({0.4f, 0.4f, 0.4f});
    pPoint->SetAttenuation(1.0f, 0.5f, 0.25f);
    pPoint->SetIntensity(2.0f);
    auto* pOff = new TsgDirectionalLight;
    pOff->SetDirection({0, -1, 0});
    pOff->SetOn(false);
    auto* pSpot = new TsgSpotLight;
    pSpot->SetAngle(0.5f);
    pSpot->SetExponent(3.0f);
    pSpot->SetDirection({0, 0, -1});
    pLights->AttachLight(pPoint);
    pLights->AttachLight(pOff);
    pLights->AttachLight(pSpot);
    spMesh->SetRenderState(pMaterial);
    spMesh->SetRenderState(pFog);
    spMesh->SetRenderState(pLights);
    // Runs after the states are attached, so that the set read through GetRenderStateSet holds
    // them.
    TsgSpatial::PropagateRenderState(nullptr, spMesh.Get());
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetLocation({4, 5, 6});
    BaseRenderer renderer;
    TsgSmartPointer<TsgCamera> spPrevious;
    renderer.AttachCamera(spCamera.Get(), spPrevious);
    // Light slots follow attachment order: find each light's slot.
    int iPoint = -1, iOff = -1, iSpot = -1;
    for (int i = 0; i < 8; ++i) {
        TsgLight* p = pLights->GetLight(i);
        iPoint = p == pPoint ? i : iPoint;
        iOff = p == pOff ? i : iOff;
        iSpot = p == pSpot ? i : iSpot;
    }
    ASSERT_GE(iSpot, 0);
    struct Case {
        const char* m_sName;
        std::int32_t m_iType, m_iOption;
        std::array<float, 4> m_aWant;
    };
    // A missing or unsuitable light yields fixed defaults. The spot row is angle, cosine, sine and
    // exponent, so a light that is no spot reads as angle 0: (0, cos 0, sin 0, 1) = (0, 1, 0, 1).
    // Attenuation carries the intensity in w, 2 for the point light.
    const Case aCases[] = {
        {"camera location", 0, 0, {4, 5, 6, 1}},
        {"matrix types give the location here", 6, 1, {4, 5, 6, 1}},
        {"nothing for type 3", 3, 0, {9, 8, 7, 6}},
        {"fog colour", 8, 0, {0.5f, 0.6f, 0.7f, 1}},
        {"fog range", 9, 0, {2, 9, 0.5f, 1}},
        {"emissive keeps w", 10, 0, {0.1f, 0.2f, 0.3f, 6}},
        {"shininess keeps the rest", 14, 0, {0.25f, 8, 7, 6}},
        {"point position", 15, iPoint, {1, 2, 3, 1}},
        {"point has no direction", 16, iPoint, {1, 0, 0, 0}},
        {"spot direction", 16, iSpot, {0, 0, -1, 0}},
        {"point ambient", 17, iPoint, {0.4f, 0.4f, 0.4f, 1}},
        {"light off", 17, iOff, {0, 0, 0, 1}},
        {"option past the lights", 17, 9, {0, 0, 0, 1}},
        {"point is no spot", 20, iPoint, {0, 1, 0, 1}},
        {"spot", 20, iSpot, {0.5f, std::cos(0.5f), std::sin(0.5f), 3}},
        {"attenuation", 21, iPoint, {1, 0.5f, 0.25f, 2}},
        {"no light, no attenuation", 21, 7, {0, 0, 0, 0}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        // The starting values show which components a type writes: emissive replaces three and
        // leaves the 6 in w, shininess replaces the first alone, and type 3 leaves all four.
        float afValue[16] = {9, 8, 7, 6};
        renderer.GetShaderConstantValue(afValue, &spMesh->GetRenderStateSet(), c.m_iType, c.m_iOption);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(afValue[i], c.m_aWant[i]) << "component " << i;
        }
    }
    renderer.AttachCamera(nullptr, spPrevious);
}

// What both release calls over the subtree release: shaders counted,
// textures in order.
void expectReleased(TsgSpatial* pSubtree, int iShaders, const std::vector<TsgObject*>& aTextures)
{
    // A fresh renderer for each call, so counts start at zero even when one test checks two
    // subtrees.
    BaseRenderer renderer;
    TsgReleaseAllShaderPrograms(&renderer, pSubtree);
    EXPECT_EQ(renderer.Count("ReleaseShader"), iShaders);
    TsgReleaseAllTextures(&renderer, pSubtree);
    EXPECT_EQ(renderer.m_aReleasedTextures, aTextures);
}

// One shader is a vertex shader directly under the root, the other a pixel shader one node deeper,
// so a count of 2 needs the full descent and both kinds.
TEST(TsgRendererBase, ReleaseWalksReachEveryGeometryAndTexture)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgNode> spInner = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spA = new TsgTriMesh;
    TsgSmartPointer<TsgTriMesh> spB = new TsgTriMesh;
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    TsgSmartPointer<TsgPixelShader> spPixel = new TsgPixelShader;
    spA->SetVertexShader(spVertex.Get());
    spB->SetPixelShader(spPixel.Get());
    spRoot->AttachChild(spA.Get());
    spRoot->AttachChild(spInner.Get());
    spInner->AttachChild(spB.Get());
    auto* pTextures = new TsgTextureState;
    auto* pT0 = new TsgTexture;
    auto* pT3 = new TsgTexture;
    pTextures->SetTexture(0, pT0);
    // Units 1 and 2 stay empty, so the walk has to pass over a gap to reach unit 3.
    pTextures->SetTexture(3, pT3);
    // The state hangs on a node and no propagation runs, so the walk must look at the states of
    // nodes as well as of geometry.
    spInner->SetRenderState(pTextures);
    expectReleased(spRoot.Get(), 2, {pT0, pT3});
}

// A walk calling itself for each level would nest a million calls, and one that did not remember
// what it had visited would release the mesh's shader and texture twice, since two paths lead to
// the mesh.
TEST(TsgRendererBase, ReleaseWalksTakeAMillionLevelsAndASharedChildOnce)
{
    // A chain of a million nodes; the mesh at its foot, with a shader and
    // the foot's texture, is also held in a second slot halfway up (made
    // past the calls, which give a child one slot) and named from there.
    constexpr int LEVELS = 1000000;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pNode = spRoot.Get();
    TsgNode* pHalfway = nullptr;
    // Starts at 1 because the root is the first level; the loop adds 999,999 nodes.
    for (int i = 1; i < LEVELS; ++i) {
        auto* pChild = new TsgNode;
        pNode->AttachChild(pChild);
        pNode = pChild;
        pHalfway = i == LEVELS / 2 ? pNode : pHalfway;
    }
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    auto* pMesh = new TsgTriMesh;
    pMesh->SetVertexShader(spVertex.Get());
    pNode->AttachChild(pMesh);
    raw_links::addChild(pHalfway, pMesh);
    auto* pTextures = new TsgTextureState;
    auto* pTexture = new TsgTexture;
    pTextures->SetTexture(0, pTexture);
    pMesh->SetRenderState(pTextures);
    expectReleased(spRoot.Get(), 1, {pTexture});
    // From inside the chain too.
    expectReleased(pHalfway, 1, {pTexture});
    // Takes the mesh out of the foot, leaving the halfway slot alone to hold it when the chain is
    // torn down.
    pNode->DetachChild(pMesh);
}

// The renderer takes part in the debug tree and the name searches as an object of its own, and
// passes both on to its camera when one is attached.
TEST(TsgRendererBase, DebugTreeAndNamesReachTheCamera)
{
    BaseRenderer renderer;
    renderer.SetSize(320, 200);
    renderer.SetName("main");
    TsgStringTreePtr pTree = renderer.BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 4);
    EXPECT_STREQ(pTree->GetString(1), "width = 320");
    EXPECT_STREQ(pTree->GetString(2), "height = 200");
    EXPECT_EQ(pTree->GetChildCount(), 1) << "no camera, no camera child";
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetName("eye");
    TsgSmartPointer<TsgCamera> spPrevious;
    renderer.AttachCamera(spCamera.Get(), spPrevious);
    pTree = renderer.BuildStringTree(true);
    EXPECT_EQ(pTree->GetChildCount(), 2);
    EXPECT_EQ(renderer.FindByName("main"), &renderer);
    EXPECT_EQ(renderer.FindByName("eye"), spCamera.Get());
    std::vector<TsgObject*> aFound;
    renderer.CollectByName("eye", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{spCamera.Get()}));
    renderer.AttachCamera(nullptr, spPrevious);
}

}  // namespace
