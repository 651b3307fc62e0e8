// Texture units set up from bound images, values OpenGL would refuse, the
// picture draw and the spatial draw's answer.
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_texture_state.h"
#include "mesh_scene_fixture.h"

namespace {

// Capabilities the probe found, switched off where a case needs it.
class AdjustableRenderer : public TsgKiroOGLRenderer {
public:
    // The 64 x 64 size is only a starting value; the pixel test replaces it through SetSize.
    AdjustableRenderer() : TsgKiroOGLRenderer(64, 64) {}
    // The setters write the capability members directly, so they must run after InitCapabilities,
    // as they do when a test calls them once SetUp is done.
    void SetBorderClamp(bool b) { m_bBorderClamp = b; }
    void SetDot3(bool b) { m_bTextureEnvDot3 = b; }
    void SetUnitCount(std::int32_t i) { m_iTextureUnitCount = i; }
};

// Holds a second renderer, m_spUnits, whose capabilities can be changed, beside the m_spRenderer
// of the base fixture. Tests apply a state through one of them and read the result back from the
// GL context itself.
class TsgOpenGLTextureUnitsGL : public MeshSceneGL {
protected:
    void SetUp() override
    {
        MeshSceneGL::SetUp();
        m_spUnits = new AdjustableRenderer;
        m_spUnits->InitCapabilities();
    }
    void TearDown() override
    {
        // Drops the renderer before the base fixture is torn down, the reverse of the order in
        // SetUp.
        m_spUnits = nullptr;
        MeshSceneGL::TearDown();
    }
    // A texture state whose unit 0 shows the picture.
    TsgSmartPointer<TsgTextureState> Bound(TsgTexture* pTexture)
    {
        // The raw pointers stay usable after this method only through the references held by the
        // state and the texture. A caller that goes on changing pTexture has to keep the returned
        // state alive.
        TsgImage* pImage = new TsgImage;
        pTexture->SetImage(pImage);
        Expose(pImage);
        TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
        spState->SetTexture(0, pTexture);
        return spState;
    }
    static GLint Env(GLenum e)
    {
        // Environment state belongs to the active texture unit, so unit 0 must be active for the
        // answer to describe the picture from Bound.
        GLint i = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, e, &i);
        return i;
    }
    static GLfloat EnvF(GLenum e)
    {
        GLfloat f = 0;
        glGetTexEnvfv(GL_TEXTURE_ENV, e, &f);
        return f;
    }
    static GLint Param(GLenum e)
    {
        // Reads the texture bound to GL_TEXTURE_2D on the active unit; with another unit active it
        // would describe a different texture.
        GLint i = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, e, &i);
        return i;
    }
    TsgSmartPointer<AdjustableRenderer> m_spUnits;
};

TEST_F(TsgOpenGLTextureUnitsGL, BoundTextureSetsWrapFiltersEnvironmentAndGeneration)
{
    auto* pTexture = new TsgTexture;
    pTexture->m_iUvMode = TsgTexture::WRAP_S_CLAMP_T;
    pTexture->m_iFilter = TsgTexture::FILTER_LINEAR;
    pTexture->m_iApplyMode = TsgTexture::BLEND;
    pTexture->m_kBlendColor = {0.25f, 0.5f, 0.75f};
    pTexture->m_kBorderColor = {1.0f, 0.0f, 0.5f};
    pTexture->m_iEnvmap = TsgTexture::ENVMAP_SPHERE;
    TsgSmartPointer<TsgTextureState> spState = Bound(pTexture);
    // Starting on unit 1 shows that the renderer selects unit 0 itself. The queries below also
    // depend on that selection.
    glActiveTexture(GL_TEXTURE1);
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(Param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Param(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    std::array<float, 4> aBorder{};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, aBorder.data());
    // The texture's border colour has three components, so the fourth value GL reports is the 0
    // the renderer supplies. The same holds for the blend colour below. Exact comparison works
    // because these fractions have exact float representations.
    EXPECT_EQ(aBorder, (std::array<float, 4>{1.0f, 0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_BLEND);
    std::array<float, 4> aBlend{};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, aBlend.data());
    EXPECT_EQ(aBlend, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.0f}));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint iGen = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &iGen);
    EXPECT_EQ(iGen, GL_SPHERE_MAP);

    // The next mesh's texture without generation turns it off; a mesh
    // without textures switches the unit off.
    pTexture->m_iEnvmap = TsgTexture::ENVMAP_NONE;
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    // Generation is switched on again first; otherwise the check after the empty state would pass
    // merely because the previous step had already turned it off.
    pTexture->m_iEnvmap = TsgTexture::ENVMAP_SPHERE;
    m_spUnits->ApplyTextureState(spState.Get());
    TsgSmartPointer<TsgTextureState> spNone = new TsgTextureState;
    m_spUnits->ApplyTextureState(spNone.Get());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TsgOpenGLTextureUnitsGL, CombinerModesAndTheirFallbacks)
{
    auto* pTexture = new TsgTexture;
    pTexture->m_iApplyMode = TsgTexture::COMBINE;
    pTexture->m_iCombineFuncRGB = TsgTexture::COMBINE_INTERPOLATE;
    pTexture->m_iCombineFuncAlpha = TsgTexture::COMBINE_MODULATE;
    // Different array slots are set for colour and alpha, so a mixed-up index shows: slot 1 must
    // reach GL_SOURCE1_RGB and slot 2 GL_SOURCE2_ALPHA.
    pTexture->m_aiCombineSrcRGB[1] = TsgTexture::SRC_CONSTANT;
    pTexture->m_aiCombineSrcAlpha[2] = TsgTexture::SRC_PREVIOUS;
    pTexture->m_aiCombineOpRGB[2] = TsgTexture::OP_ONE_MINUS_SRC_ALPHA;
    pTexture->m_aiCombineOpAlpha[0] = TsgTexture::OP_SRC_ALPHA;
    pTexture->m_iCombineScaleRGB = TsgTexture::SCALE_TWO;
    pTexture->m_iCombineScaleAlpha = TsgTexture::SCALE_FOUR;
    TsgSmartPointer<TsgTextureState> spState = Bound(pTexture);
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(Env(GL_COMBINE_RGB), GL_INTERPOLATE);
    EXPECT_EQ(Env(GL_COMBINE_ALPHA), GL_MODULATE);
    EXPECT_EQ(Env(GL_SOURCE1_RGB), GL_CONSTANT);
    EXPECT_EQ(Env(GL_SOURCE2_ALPHA), GL_PREVIOUS);
    EXPECT_EQ(Env(GL_OPERAND2_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Env(GL_OPERAND0_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(EnvF(GL_RGB_SCALE), 2.0f);
    EXPECT_EQ(EnvF(GL_ALPHA_SCALE), 4.0f);

    // m_bDot3 is the capability the renderer is told it has; m_bEnabled is whether unit 0 should
    // still be enabled after the apply.
    struct Case {
        const char* m_sName;
        std::int32_t m_iRGB, m_iAlpha;
        bool m_bDot3;
        bool m_bEnabled;
    };
    // OpenGL takes dot3 as a colour function only, so dot3 for alpha switches the unit off even
    // with the capability. Indices such as 99 and -4 must neither raise a GL error nor disable the
    // unit.
    const Case aCases[] = {
        {"dot3 alpha even with dot3", TsgTexture::COMBINE_MODULATE, TsgTexture::COMBINE_DOT3_RGB, true, false},
        {"dot3 colour with dot3", TsgTexture::COMBINE_DOT3_RGBA, TsgTexture::COMBINE_MODULATE, true, true},
        {"dot3 colour without dot3", TsgTexture::COMBINE_DOT3_RGB, TsgTexture::COMBINE_MODULATE, false, false},
        {"indices from outside the tables", 99, -4, true, true},
    };
    // The rows share one texture and state, and their order matters: the first leaves the unit off
    // and the second expects it on, so an apply must also enable the unit again.
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        pTexture->m_iCombineFuncRGB = c.m_iRGB;
        pTexture->m_iCombineFuncAlpha = c.m_iAlpha;
        m_spUnits->SetDot3(c.m_bDot3);
        m_spUnits->ApplyTextureState(spState.Get());
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) != 0, c.m_bEnabled);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TsgOpenGLTextureUnitsGL, BorderClampFallsBackToClampAndOneUnitSelectsNothing)
{
    auto* pTexture = new TsgTexture;
    pTexture->m_iUvMode = TsgTexture::CLAMP_BORDER_S_CLAMP_BORDER_T;
    TsgSmartPointer<TsgTextureState> spState = Bound(pTexture);
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    // Only the capability changes, so the second apply has to write the wrap modes again for the
    // same texture.
    m_spUnits->SetBorderClamp(false);
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(Param(GL_TEXTURE_WRAP_T), GL_CLAMP);

    m_spUnits->SetUnitCount(1);
    // Unit 2 is a value the renderer would overwrite if it selected unit 0.
    glActiveTexture(GL_TEXTURE2);
    m_spUnits->ApplyTextureState(spState.Get());
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2) << "one unit: no unit is selected";
    // The active unit is context state, so it is put back for whatever runs next.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(TsgOpenGLTextureUnitsGL, ValuesOpenGLWouldRefuseAreClamped)
{
    TsgSmartPointer<TsgMaterialState> spMaterial = new TsgMaterialState;
    // GL accepts 0 to 128 for GL_SHININESS and keeps the old value on an error. A plain 2.0 would
    // read back as 2, so 128 shows both the scaling and the upper limit.
    spMaterial->SetShininess(2.0f);
    m_spUnits->applyMaterialState(spMaterial.Get());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLfloat fShininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &fShininess);
    EXPECT_EQ(fShininess, 128.0f);

    struct Case {
        float m_fAngle, m_fExponent;
        float m_fCutoff, m_fGLExponent;
    };
    // GL allows a cutoff of 0 to 90 or exactly 180, so 120 becomes 180 and -5 becomes 0. Exponents
    // are scaled by 128 and then limited: 0.5 gives 64, 3.0 would give 384 and stops at 128, and
    // -1 stops at 0.
    for (const Case& c : {Case{30.0f, 0.5f, 30.0f, 64.0f}, Case{120.0f, 3.0f, 180.0f, 128.0f},
                          Case{-5.0f, -1.0f, 0.0f, 0.0f}, Case{180.0f, 0.0f, 180.0f, 0.0f}}) {
        SCOPED_TRACE(c.m_fAngle);
        auto* pSpot = new TsgSpotLight;
        pSpot->SetAngle(c.m_fAngle);
        pSpot->SetExponent(c.m_fExponent);
        pSpot->SetOn(true);
        // A fresh state for each case holds just this spot light, which is then read back as
        // GL_LIGHT0.
        TsgSmartPointer<TsgLightState> spLights = new TsgLightState;
        spLights->AttachLight(pSpot);
        m_spUnits->applyLightState(spLights.Get());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // No case expects -1, so a query that writes nothing cannot pass by accident.
        GLfloat fCutoff = -1, fExponent = -1;
        glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &fCutoff);
        glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &fExponent);
        EXPECT_EQ(fCutoff, c.m_fCutoff);
        EXPECT_EQ(fExponent, c.m_fGLExponent);
    }
}

TEST_F(TsgOpenGLTextureUnitsGL, PixelsLandWithTheirFirstRowAtTheTop)
{
    // 30 pixels: rows of 90 bytes, not a multiple of 4.
    const int iSide = 30;
    // DrawPixels receives only a pointer, so the picture's dimensions come from the renderer's
    // size. With an unpack alignment of 4, GL would step 92 bytes per row instead of 90 and skew
    // the picture.
    m_spUnits->SetSize(iSide, iSide);
    std::vector<std::uint8_t> aBgr(iSide * iSide * 3, 0);
    for (int x = 0; x < iSide; ++x) {
        aBgr[3 * x + 2] = 255;                          // first row red
        // The last row starts at byte 3 * 29 * 30 = 2610. Blue is byte 0 of a pixel and red is
        // byte 2; the rows between stay black.
        aBgr[3 * ((iSide - 1) * iSide + x) + 0] = 255;  // last row blue
    }
    // Green occurs nowhere in the picture, so it marks the pixels that were not drawn.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m_spUnits->DrawPixels(nullptr);
    EXPECT_TRUE(Near(Pixel(10, SIZE - 1), {0, 255, 0})) << "nothing for no data";
    // The renderer's 30 x 30 area at the window's lower left.
    m_spUnits->DrawPixels(aBgr.data());
    // Pixel counts y from the bottom, so y = 29 is the top of the area and must show the first row
    // of the data.
    EXPECT_TRUE(Near(Pixel(10, iSide - 1), {255, 0, 0}));
    EXPECT_TRUE(Near(Pixel(iSide - 1, 0), {0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(10, 15), {0, 0, 0}));
    // Five pixels above the area and, next, five to its right must keep the clear colour.
    EXPECT_TRUE(Near(Pixel(10, iSide + 5), {0, 255, 0}));
    EXPECT_TRUE(Near(Pixel(iSide + 5, 10), {0, 255, 0}));
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4) << "restored";
}

TEST_F(TsgOpenGLTextureUnitsGL, DrawSpatialAnswersWhetherTheSpatialWasDrawn)
{
    TsgSmartPointer<TsgTriMesh> spMesh = Square(-4.0f);
    EXPECT_TRUE(m_spRenderer->DrawSpatial(spMesh.Get()));
    // Each obstacle is removed before the next is tried, so every false answer for the mesh has a
    // single cause.
    spMesh->SetVisible(false);
    EXPECT_FALSE(m_spRenderer->DrawSpatial(spMesh.Get()));
    spMesh->SetVisible(true);
    spMesh->SetForceCull(true);
    EXPECT_FALSE(m_spRenderer->DrawSpatial(spMesh.Get()));
    spMesh->SetForceCull(false);
    TsgSmartPointer<TsgCamera> spPrevious;
    m_spRenderer->AttachCamera(nullptr, spPrevious);
    EXPECT_FALSE(m_spRenderer->DrawSpatial(spMesh.Get())) << "no camera";
    EXPECT_FALSE(m_spRenderer->DrawSpatial(nullptr));
}

TEST_F(TsgOpenGLTextureUnitsGL, ExtensionAndStringQueriesReadTheContext)
{
    EXPECT_TRUE(m_spRenderer->HasGLOrWGLExtension("GL_ARB_vertex_program"));
    // A prefix of a real extension name must not count. A plain substring search would find it
    // inside GL_ARB_vertex_program.
    EXPECT_FALSE(m_spRenderer->HasGLOrWGLExtension("GL_ARB_vertex"));
    EXPECT_FALSE(m_spRenderer->HasGLOrWGLExtension(nullptr));
    EXPECT_STREQ(m_spRenderer->GetVersionString(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_STREQ(m_spRenderer->GetVendorString(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_STREQ(m_spRenderer->GetRendererString(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_NE(std::string(m_spRenderer->GetExtensionsString()).find("GL_ARB_multitexture"), std::string::npos);
}

TEST_F(TsgOpenGLTextureUnitsGL, ReleasedTexturesGiveUpTheirNames)
{
    GLuint auNames[2] = {};
    glGenTextures(2, auNames);
    for (GLuint u : auNames) {
        // glGenTextures only reserves names; a name becomes a texture at its first bind. Without
        // this, glIsTexture would be false from the start and the checks below would prove
        // nothing.
        glBindTexture(GL_TEXTURE_2D, u);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    spTexture->m_uGLName = auNames[0];
    m_spUnits->ReleaseTexture(spTexture.Get());
    // The name is cleared along with the GL object, so the texture no longer refers to a deleted
    // name.
    EXPECT_EQ(spTexture->m_uGLName, 0u);
    EXPECT_FALSE(glIsTexture(auNames[0]));
    // A dying texture is released in every live renderer.
    spTexture->m_uGLName = auNames[1];
    // This drops the test's only reference, so the release is set off by the texture's destruction
    // and not by a direct call.
    spTexture = nullptr;
    EXPECT_FALSE(glIsTexture(auNames[1]));
}

}  // namespace
