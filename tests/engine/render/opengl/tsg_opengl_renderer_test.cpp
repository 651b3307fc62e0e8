// The OpenGL renderer against a real context: the capability probe, the
// clears, and the state every render state leaves behind, read back with
// glGet and glReadPixels.
#include <array>
#include <vector>

#include "engine/cameras_lights/tsg_ambient_light.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "gl_test_context.h"

namespace {

// IsVersionAtLeast takes the wanted version as minor, major, release, so "at least 1.3" is written
// (3, 1, 0). Parts are compared from the major down, and a part the string does not give counts as
// zero.
TEST(TsgOpenGLVersion, PartsThatAreMissingCountZero)
{
    // The members stand in the order of the call's arguments, minor before major. The failure
    // message below turns them round to print the usual major.minor.release.
    struct Case {
        const char* m_sVersion;
        int m_iMinor, m_iMajor, m_iRelease;
        bool m_bExpected;
    };
    // "1.2 Mesa" is 1.2.0 and so falls short of 1.2.1, while "2.1" passes 1.3 because the larger
    // major decides before the minor is looked at. Text without digits reads as 0.0.0 and meets
    // 0.0.0, but a null string fails even that.
    const Case aCases[] = {
        {"1.2", 2, 1, 0, true},         {"1.2", 3, 1, 0, false},   {"1.2 Mesa", 2, 1, 1, false},
        {"2.1 Mesa 23.0", 3, 1, 0, true}, {"1.3.1", 3, 1, 1, true}, {"0.9", 0, 1, 0, false},
        {"garbage", 0, 0, 0, true},     {nullptr, 0, 0, 0, false},
    };
    for (const Case& c : aCases) {
        // The message tests for null before streaming, since putting a null char pointer into a
        // stream is undefined.
        EXPECT_EQ(TsgOpenGLRenderer::IsVersionAtLeast(c.m_sVersion, c.m_iMinor, c.m_iMajor, c.m_iRelease),
                  c.m_bExpected)
            << (c.m_sVersion ? c.m_sVersion : "(null)") << " >= " << c.m_iMajor << "." << c.m_iMinor << "."
            << c.m_iRelease;
    }
}

// Runs without a GL context: constructing a renderer must not call GL, and the capability getters
// must answer zero or false until InitCapabilities has run.
TEST(TsgOpenGLTypes, ConcreteRendererDerivesFromTheOpenGLRenderer)
{
    TsgSmartPointer<TsgKiroOGLRenderer> spRenderer = new TsgKiroOGLRenderer;
    EXPECT_STREQ(spRenderer->getTypeRecord()->GetName(), "TsgKiroOGLRenderer");
    EXPECT_NE(TsgObject::CastTo<TsgOpenGLRenderer>(spRenderer.Get()), nullptr);
    // The default constructor's size is 320 x 200. The fixture below passes its own size instead.
    EXPECT_EQ(spRenderer->GetWidth(), 320);
    EXPECT_EQ(spRenderer->GetHeight(), 200);
    // Nothing is known before the probe.
    EXPECT_EQ(spRenderer->GetTextureUnitCount(), 0);
    EXPECT_FALSE(spRenderer->HasMultitexture());
    EXPECT_EQ(spRenderer->GetVertexProgramLevel(), 0);
}

// Gives each test a fresh 64 x 64 renderer, already probed against the base class's context, and
// small helpers that read GL state back. A renderer setting changed in one test, such as reverse
// cull or the pass mode, therefore cannot reach the next.
class TsgOpenGLRendererGL : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // look for it. Without the return the probe below would run after the context failed to
        // come up.
        if (HasFatalFailure()) {
            return;
        }
        m_spRenderer = new TsgKiroOGLRenderer(64, 64);
        // The probe asks GL for its version, extensions and limits, so it has to come after the
        // base class has set the context up. The getters used in the tests depend on it.
        m_spRenderer->InitCapabilities();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the renderer's reference goes before the base
        // class takes down what the renderer was working on.
        m_spRenderer = nullptr;
        GLContextTest::TearDown();
    }
    // Reads one pixel of the back buffer as RGBA bytes. GL counts window rows from the bottom, so
    // (0, 0) is the lower left corner. The array starts at zero, so a read that GL refuses shows
    // up as transparent black.
    std::array<unsigned char, 4> pixel(int iX, int iY)
    {
        std::array<unsigned char, 4> a{};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a.data());
        return a;
    }
    float depthAt(int iX, int iY)
    {
        // Depth lies between 0 and 1, so -1 can only mean that the read did not happen.
        float f = -1.0f;
        glReadPixels(iX, iY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &f);
        return f;
    }
    int stencilAt(int iX, int iY)
    {
        // Stencil values are not negative, which makes -1 a clear sign of a failed read.
        GLint i = -1;
        glReadPixels(iX, iY, 1, 1, GL_STENCIL_INDEX, GL_INT, &i);
        return i;
    }
    // For parameters of up to four values; a matrix would write sixteen and run past the array.
    // Entries GL does not fill stay zero.
    static std::array<float, 4> floats4(GLenum e)
    {
        std::array<float, 4> a{};
        glGetFloatv(e, a.data());
        return a;
    }
    // A scalar parameter such as the spot cutoff fills entry 0 alone, which is why callers index
    // [0] for those and compare the whole array for colours and positions.
    static std::array<float, 4> light4(GLenum eLight, GLenum e)
    {
        std::array<float, 4> a{};
        glGetLightfv(eLight, e, a.data());
        return a;
    }
    TsgSmartPointer<TsgKiroOGLRenderer> m_spRenderer;
};

// Checks each capability against what the context itself reports, so the expected values follow
// the driver where they can differ from one to the next.
TEST_F(TsgOpenGLRendererGL, ProbeAgreesWithTheContext)
{
    const bool bGL13 = m_spRenderer->HasGLVersion(3, 1, 0);
    // Fatal, because the unconditional expectations further down (multitexture, border clamp, the
    // texture environment modes) rest on features that are core in GL 1.3.
    ASSERT_TRUE(bGL13) << "llvmpipe offers far more than 1.3";
    EXPECT_TRUE(m_spRenderer->HasMultitexture());
    // The renderer uses at most four units: a driver that reports 8 gives 4, one that reports 2
    // gives 2.
    EXPECT_EQ(m_spRenderer->GetTextureUnitCount(), std::min(integer(GL_MAX_TEXTURE_UNITS), 4));
    EXPECT_TRUE(m_spRenderer->HasBorderClamp());
    EXPECT_TRUE(m_spRenderer->HasTextureEnvAdd());
    EXPECT_TRUE(m_spRenderer->HasTextureEnvCombine());
    EXPECT_TRUE(m_spRenderer->HasTextureEnvDot3());
    // Dot3 bump mapping needs a second texture unit besides the combine mode, so it follows the
    // unit count.
    EXPECT_EQ(m_spRenderer->HasDot3BumpMapping(), m_spRenderer->GetTextureUnitCount() > 1);
    EXPECT_TRUE(m_spRenderer->HasSeparateSpecular());
    EXPECT_EQ(m_spRenderer->HasStencil(), integer(GL_STENCIL_BITS) > 0);
    EXPECT_EQ(m_spRenderer->HasStencilAndBlendColor(),
              integer(GL_STENCIL_BITS) > 0 && m_spRenderer->HasGLExtension("GL_EXT_blend_color"));
    // The program levels are fixed numbers, 9 for vertex and 10 for fragment programs when the ARB
    // extension is there and 0 when it is not. A shader's own level is measured against them when
    // it is bound.
    EXPECT_EQ(m_spRenderer->GetVertexProgramLevel(), GLEW_ARB_vertex_program ? 9 : 0);
    EXPECT_EQ(m_spRenderer->GetFragmentProgramLevel(), GLEW_ARB_fragment_program ? 10 : 0);
    EXPECT_EQ(m_spRenderer->HasBufferObjects(), GLEW_ARB_vertex_buffer_object != 0);
    // This name is merely the beginning of real ones such as GL_ARB_texture_env_add. A plain
    // substring search through the extension list would find it, so the lookup has to match whole
    // names.
    EXPECT_FALSE(m_spRenderer->HasGLExtension("GL_ARB_texture_env"));
}

// Each part first puts GL into a state that would spoil the clear or hide its side effects, then
// clears a small rectangle and looks both inside and outside it.
TEST_F(TsgOpenGLRendererGL, ClearsKeepToTheirRectangleAndLeaveDitherOnScissorOff)
{
    m_spRenderer->SetBackgroundColor(TsgColorRGB(1.0f, 0.0f, 0.0f));
    // Fills colour, depth and stencil, and so supplies the values that the pixels outside the
    // later rectangles must still hold.
    m_spRenderer->ClearAllBits();
    m_spRenderer->SetBackgroundColor(TsgColorRGB(0.0f, 0.0f, 1.0f));
    // Turned off beforehand so that the check below shows the clear itself switching dither on.
    glDisable(GL_DITHER);
    m_spRenderer->ClearColorBits(16, 16, 8, 8);
    EXPECT_EQ(pixel(20, 20), (std::array<unsigned char, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(10, 20), (std::array<unsigned char, 4>{255, 0, 0, 255}));
    // The rectangle starts at 16 and is 8 wide, so it covers 16 to 23 and x = 24 is the first
    // pixel past it. A clear one pixel too wide would turn this one blue.
    EXPECT_EQ(pixel(24, 20), (std::array<unsigned char, 4>{255, 0, 0, 255}));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // With the depth mask off glClear leaves the depth buffer alone, so ClearDepthBits has to open
    // the mask first. It also leaves the mask and the depth test on, whatever they were before.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    // Set straight through GL: the renderer must clear to the current clear depth and not put a
    // value of its own there.
    glClearDepth(0.25);
    m_spRenderer->ClearDepthBits(0, 0, 8, 8);
    EXPECT_NEAR(depthAt(4, 4), 0.25f, 1e-3f);
    // Outside the rectangle the depth from ClearAllBits remains. The tolerance allows for the
    // rounding of a fixed-point depth buffer.
    EXPECT_NEAR(depthAt(40, 40), 1.0f, 1e-3f);
    // Starts as the opposite of what is expected, so a query that writes nothing fails the test.
    GLboolean bMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bMask);
    EXPECT_TRUE(bMask);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    if (m_spRenderer->HasStencil()) {
        // A zero write mask would block the stencil clear just as the depth mask does, so the
        // renderer has to open it.
        glStencilMask(0);
        glClearStencil(7);
        m_spRenderer->ClearStencilBits(32, 32, 4, 4);
        EXPECT_EQ(stencilAt(33, 33), 7);
        // (3, 3) lies outside the 4 x 4 block at (32, 32) and still holds the zero of the first
        // full clear.
        EXPECT_EQ(stencilAt(3, 3), 0);
        // Just the low eight bits are compared, since the mask may read back with more bits set
        // than the stencil buffer has.
        EXPECT_EQ(integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);
    }
}

// A clear without a rectangle uses the renderer's width and height but starts at (0, 0), not at
// the rectangle's own corner.
TEST_F(TsgOpenGLRendererGL, WholeClearIgnoresTheOrigin)
{
    m_spRenderer->SetRectangle(10, 20, 42, 52);  // 32 x 32 at (10, 20)
    m_spRenderer->SetBackgroundColor(TsgColorRGB(0.0f, 1.0f, 0.0f));
    m_spRenderer->ClearColorBits();
    GLint aiBox[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, aiBox);
    // Width is 42 - 10 = 32 and height 52 - 20 = 32. If the origin were honoured the box would
    // read {10, 20, 32, 32}.
    EXPECT_EQ((std::array<GLint, 4>{aiBox[0], aiBox[1], aiBox[2], aiBox[3]}), (std::array<GLint, 4>{0, 0, 32, 32}));
    EXPECT_EQ(pixel(0, 0)[1], 255);
    // The last pixel the 32 x 32 box covers, green channel. Together with (0, 0) it pins two
    // opposite corners.
    EXPECT_EQ(pixel(31, 31)[1], 255);
    EXPECT_EQ(m_spRenderer->GetBackgroundColor(), TsgColorRGB(0.0f, 1.0f, 0.0f));
    // The background has no alpha of its own; it reaches GL with alpha 1.
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST_F(TsgOpenGLRendererGL, VertexArraySwitchesOn)
{
    glDisableClientState(GL_VERTEX_ARRAY);
    m_spRenderer->EnableVertexArray();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
}

// Five states are applied in turn. For alpha and blending, switching off must change the enable
// flag alone and leave the function, factors and colour GL already had.
TEST_F(TsgOpenGLRendererGL, AlphaBlendingDitherShadeWireframe)
{
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    spAlpha->SetTestEnabled(true);
    spAlpha->SetTestFunction(TsgAlphaState::GEQUAL);
    spAlpha->SetReference(0.5f);
    m_spRenderer->ApplyAlphaState(spAlpha.Get());
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    EXPECT_FLOAT_EQ(real(GL_ALPHA_TEST_REF), 0.5f);
    spAlpha->SetTestEnabled(false);
    // Changed together with the flag, so that sending the function while the test is off would be
    // seen as GL_NEVER.
    spAlpha->SetTestFunction(TsgAlphaState::NEVER);
    m_spRenderer->ApplyAlphaState(spAlpha.Get());
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);  // untouched when off

    TsgSmartPointer<TsgBlendingState> spBlend = new TsgBlendingState;
    spBlend->SetEnabled(true);
    // None of these values is GL's initial one, so a setting that is not sent shows up in the
    // checks.
    spBlend->SetEquation(TsgBlendingState::REVERSE_SUBTRACT);
    spBlend->SetSrcFactor(TsgBlendingState::SRC_ALPHA_SATURATE);
    spBlend->SetDstFactor(TsgBlendingState::ONE_MINUS_CONSTANT_ALPHA);
    spBlend->SetConstantColor(TsgColorRGB(0.25f, 0.5f, 0.75f));
    spBlend->SetConstantAlpha(1.0f);
    m_spRenderer->applyBlendingState(spBlend.Get());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_EQUATION), GL_FUNC_REVERSE_SUBTRACT);
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA_SATURATE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_CONSTANT_ALPHA);
    EXPECT_EQ(floats4(GL_BLEND_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    // A new blending state is disabled. Applying it must turn GL_BLEND off while the factors and
    // the constant colour of the previous state stay behind.
    TsgSmartPointer<TsgBlendingState> spOff = new TsgBlendingState;
    m_spRenderer->applyBlendingState(spOff.Get());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA_SATURATE);
    EXPECT_EQ(floats4(GL_BLEND_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));

    TsgSmartPointer<TsgDitherState> spDither = new TsgDitherState;
    // On first, then off, so the second round has to undo what the first one left.
    for (bool bOn : {true, false}) {
        spDither->SetEnabled(bOn);
        m_spRenderer->ApplyDitherState(spDither.Get());
        EXPECT_EQ(glIsEnabled(GL_DITHER) != 0, bOn);
    }
    TsgSmartPointer<TsgShadeState> spShade = new TsgShadeState;
    // The state's mode is a plain index: 0 is flat and 1 is smooth.
    for (auto [iMode, eModel] : {std::pair{0, GL_FLAT}, std::pair{1, GL_SMOOTH}}) {
        spShade->SetMode(iMode);
        m_spRenderer->ApplyShadeState(spShade.Get());
        EXPECT_EQ(integer(GL_SHADE_MODEL), static_cast<GLint>(eModel));
    }
    TsgSmartPointer<TsgWireframeState> spWire = new TsgWireframeState;
    for (bool bOn : {true, false}) {
        spWire->SetEnabled(bOn);
        m_spRenderer->ApplyWireframeState(spWire.Get());
        // GL_POLYGON_MODE returns two values, front and back, and the array must have room for
        // both.
        GLint aiModes[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, aiModes);
        EXPECT_EQ(aiModes[0], bOn ? GL_LINE : GL_FILL);
        EXPECT_EQ(aiModes[1], bOn ? GL_LINE : GL_FILL);
    }
}

// The state's front face and cull face are indices: 0 and 1 stand for CCW and CW, and for FRONT
// and BACK. Reverse cull swaps the culled face and leaves the winding as it is.
TEST_F(TsgOpenGLRendererGL, CullFaceFollowsTheStateAndReverseCull)
{
    struct Case {
        bool m_bEnabled;
        int m_iFront, m_iFace;
        bool m_bReverse;
        GLenum m_eFront, m_eFace;
    };
    // The second row is disabled and still expects its winding and face in GL, so unlike alpha and
    // blending these are sent regardless. In the third, face 1 is BACK and reverse cull turns it
    // into FRONT.
    const Case aCases[] = {
        {true, 0, 1, false, GL_CCW, GL_BACK},
        {false, 1, 0, false, GL_CW, GL_FRONT},
        {true, 0, 1, true, GL_CCW, GL_FRONT},
        {true, 1, 0, true, GL_CW, GL_BACK},
    };
    TsgSmartPointer<TsgCullState> spCull = new TsgCullState;
    for (const Case& c : aCases) {
        spCull->SetEnabled(c.m_bEnabled);
        spCull->SetFrontFace(c.m_iFront);
        spCull->SetCullFace(c.m_iFace);
        // Reverse cull belongs to the renderer, not to the state, and is read when the state is
        // applied, so it has to be set before the call.
        m_spRenderer->SetReverseCull(c.m_bReverse);
        m_spRenderer->ApplyCullState(spCull.Get());
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) != 0, c.m_bEnabled);
        EXPECT_EQ(integer(GL_FRONT_FACE), static_cast<GLint>(c.m_eFront));
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), static_cast<GLint>(c.m_eFace)) << "reverse " << c.m_bReverse;
    }
}

TEST_F(TsgOpenGLRendererGL, PolygonOffsetZBufferAndVertexColour)
{
    TsgSmartPointer<TsgPolygonOffsetState> spOffset = new TsgPolygonOffsetState;
    // With just the line switch set, the fill and point checks show that the three switches are
    // passed on separately. Scale becomes GL's factor and bias its units.
    spOffset->SetLineEnabled(true);
    spOffset->SetScale(2.0f);
    spOffset->SetBias(3.0f);
    m_spRenderer->ApplyPolygonOffsetState(spOffset.Get());
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_POINT));
    EXPECT_FLOAT_EQ(real(GL_POLYGON_OFFSET_FACTOR), 2.0f);
    EXPECT_FLOAT_EQ(real(GL_POLYGON_OFFSET_UNITS), 3.0f);
    TsgSmartPointer<TsgPolygonOffsetState> spNone = new TsgPolygonOffsetState;
    // Would replace the factor 2 if the renderer sent the offset even with no switch on.
    spNone->SetScale(9.0f);
    m_spRenderer->ApplyPolygonOffsetState(spNone.Get());
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_FLOAT_EQ(real(GL_POLYGON_OFFSET_FACTOR), 2.0f);  // no offset sent when all are off

    TsgSmartPointer<TsgZBufferState> spZ = new TsgZBufferState;
    spZ->SetEnabled(true);
    spZ->SetWrite(false);
    spZ->SetCompareFunction(TsgZBufferState::GREATER);
    m_spRenderer->ApplyZBufferState(spZ.Get());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GREATER);
    GLboolean bWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bWrite);
    EXPECT_FALSE(bWrite);
    // The compare function in the state is still GREATER, yet a disabled state sends GL_ALWAYS.
    // The write flag is followed whether the test is on or not.
    spZ->SetEnabled(false);
    spZ->SetWrite(true);
    m_spRenderer->ApplyZBufferState(spZ.Get());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_ALWAYS);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bWrite);
    EXPECT_TRUE(bWrite);

    TsgSmartPointer<TsgVertexColorState> spColor = new TsgVertexColorState;
    spColor->SetEnabled(true);
    // Mode and face are both moved away from GL's initial ambient-and-diffuse on both faces, so
    // each must really be sent.
    spColor->SetMode(TsgVertexColorState::EMISSION);
    spColor->SetFace(TsgVertexColorState::BACK);
    m_spRenderer->ApplyVertexColorState(spColor.Get());
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_PARAMETER), GL_EMISSION);
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_FACE), GL_BACK);
    spColor->SetEnabled(false);
    m_spRenderer->ApplyVertexColorState(spColor.Get());
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

// Checks how the engine's fog and material values are translated into GL's, including the alpha
// that each colour receives.
TEST_F(TsgOpenGLRendererGL, FogAndMaterial)
{
    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    spFog->SetEnabled(true);
    spFog->SetStart(2.0f);
    spFog->SetEnd(9.0f);
    spFog->SetDensity(0.5f);
    spFog->SetColor(TsgColorRGB(0.25f, 0.5f, 0.75f));
    spFog->SetDensityFunction(TsgFogState::EXPSQR);
    spFog->SetApplyFunction(TsgFogState::PIXEL);
    m_spRenderer->applyFogState(spFog.Get());
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(real(GL_FOG_START), 2.0f);
    EXPECT_FLOAT_EQ(real(GL_FOG_END), 9.0f);
    EXPECT_FLOAT_EQ(real(GL_FOG_DENSITY), 0.5f);
    EXPECT_EQ(floats4(GL_FOG_COLOR), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    // EXPSQR maps to GL_EXP2, and per-pixel application is asked for through the fog hint, as
    // GL_NICEST.
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP2);
    EXPECT_EQ(integer(GL_FOG_HINT), GL_NICEST);
    spFog->SetEnabled(false);
    // A new start distance on a disabled fog must not arrive: GL keeps the 2 from before.
    spFog->SetStart(5.0f);
    m_spRenderer->applyFogState(spFog.Get());
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(real(GL_FOG_START), 2.0f);

    TsgSmartPointer<TsgMaterialState> spMaterial = new TsgMaterialState;
    spMaterial->SetEmissive(TsgColorRGB(0.1f, 0.2f, 0.3f));
    spMaterial->SetAmbient(TsgColorRGB(0.2f, 0.3f, 0.4f));
    spMaterial->SetDiffuse(TsgColorRGB(0.3f, 0.4f, 0.5f));
    spMaterial->SetSpecular(TsgColorRGB(0.4f, 0.5f, 0.6f));
    spMaterial->SetAlpha(0.5f);
    spMaterial->SetShininess(0.25f);
    m_spRenderer->applyMaterialState(spMaterial.Get());
    // Reads the front face. For shininess GL writes one value, so the caller takes entry 0.
    auto material = [](GLenum e) {
        std::array<float, 4> a{};
        glGetMaterialfv(GL_FRONT, e, a.data());
        return a;
    };
    // Emission gets alpha 1, while ambient, diffuse and specular carry the material's alpha of
    // 0.5.
    EXPECT_EQ(material(GL_EMISSION), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(material(GL_AMBIENT), (std::array<float, 4>{0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(material(GL_DIFFUSE), (std::array<float, 4>{0.3f, 0.4f, 0.5f, 0.5f}));
    EXPECT_EQ(material(GL_SPECULAR), (std::array<float, 4>{0.4f, 0.5f, 0.6f, 0.5f}));
    // Shininess is kept as a fraction of GL's largest exponent, 128: 0.25 * 128 = 32.
    EXPECT_FLOAT_EQ(material(GL_SHININESS)[0], 32.0f);
}

// Animated values GL refuses (it would raise an error and keep the old
// value) arrive clamped to its range.
TEST_F(TsgOpenGLRendererGL, NegativeFogDensityAndAttenuationAreClamped)
{
    // The factors are clamped one by one: (2, -3, 0.5) becomes (2, 0, 0.5), with its neighbours
    // untouched. Values that are already valid must pass unchanged.
    const struct {
        float m_fDensity;
        float m_afAttenuation[3];
        float m_fWantDensity;
        float m_afWant[3];
    } aCases[] = {
        {-0.5f, {-1.0f, -0.5f, -0.25f}, 0.0f, {0.0f, 0.0f, 0.0f}},
        {0.25f, {2.0f, -3.0f, 0.5f}, 0.25f, {2.0f, 0.0f, 0.5f}},
        {0.75f, {0.5f, 0.25f, -1e-3f}, 0.75f, {0.5f, 0.25f, 0.0f}},
    };
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_fDensity);
        // A value from before, which a refused call would leave.
        glFogf(GL_FOG_DENSITY, 0.9f);
        // A refused glLight call would keep this 0.9, which is none of the wanted values, so the
        // checks below can tell a clamped value from a skipped one.
        glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0.9f);
        glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.9f);
        glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.9f);
        TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
        spFog->SetEnabled(true);
        spFog->SetDensity(c.m_fDensity);
        m_spRenderer->applyFogState(spFog.Get());
        EXPECT_FLOAT_EQ(real(GL_FOG_DENSITY), c.m_fWantDensity);

        TsgSmartPointer<TsgLightState> spLights = new TsgLightState;
        TsgSmartPointer<TsgPointLight> spLamp = new TsgPointLight;
        // Without this the light's own factors are not used; the directional light in the next
        // test shows the constant factor staying at 1.
        spLamp->SetAttenuateEnabled(true);
        spLamp->SetAttenuation(c.m_afAttenuation[0], c.m_afAttenuation[1], c.m_afAttenuation[2]);
        ASSERT_GE(spLights->AttachLight(spLamp.Get()), 0);
        m_spRenderer->applyLightState(spLights.Get());
        EXPECT_FLOAT_EQ(light4(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], c.m_afWant[0]);
        EXPECT_FLOAT_EQ(light4(GL_LIGHT0, GL_LINEAR_ATTENUATION)[0], c.m_afWant[1]);
        EXPECT_FLOAT_EQ(light4(GL_LIGHT0, GL_QUADRATIC_ATTENUATION)[0], c.m_afWant[2]);
        // Matching values are not enough: GL must not have been handed a negative number at all,
        // and that would leave GL_INVALID_VALUE here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// A light's place in the light state decides its GL light number. One light of each kind plus a
// switched-off one fill slots 0 to 3, then the same state is applied under the different pass
// modes.
TEST_F(TsgOpenGLRendererGL, LightsFollowTheirSlotsKindsAndPassModes)
{
    // Lights without a slot, and slots whose light is off, have to be switched off by the
    // renderer. Starting with eight enabled lights makes a forgotten one visible.
    for (int i = 0; i < 8; ++i) {
        glEnable(GL_LIGHT0 + i);
    }
    TsgSmartPointer<TsgLightState> spLights = new TsgLightState;
    TsgSmartPointer<TsgDirectionalLight> spSun = new TsgDirectionalLight;
    spSun->SetDirection(TsgVector3f(0.0f, -1.0f, 0.0f));
    spSun->SetAmbient(TsgColorRGB(0.1f, 0.1f, 0.1f));
    spSun->SetDiffuse(TsgColorRGB(0.5f, 0.5f, 0.5f));
    spSun->SetIntensity(2.0f);
    spSun->SetSpecular(TsgColorRGB(0.3f, 0.3f, 0.3f));
    TsgSmartPointer<TsgPointLight> spOff = new TsgPointLight;
    // Stays in slot 1 although it is off, so the spot light after it is still GL_LIGHT2 and does
    // not move up.
    spOff->SetOn(false);
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    spSpot->SetLocation(TsgVector3f(1.0f, 2.0f, 3.0f));
    spSpot->SetDirection(TsgVector3f(0.0f, 0.0f, 1.0f));
    spSpot->SetAngle(30.0f);
    spSpot->SetExponent(0.5f);
    spSpot->SetAttenuateEnabled(true);
    spSpot->SetAttenuation(2.0f, 0.5f, 0.25f);
    // One light asking for this is enough to switch the light model to separate specular, checked
    // further down.
    spSpot->SetSpecularAfterTexture(true);
    TsgSmartPointer<TsgAmbientLight> spAmbient = new TsgAmbientLight;
    spAmbient->SetAmbient(TsgColorRGB(0.2f, 0.3f, 0.4f));
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (TsgObject* p : {static_cast<TsgObject*>(spSun.Get()), static_cast<TsgObject*>(spOff.Get()),
                         static_cast<TsgObject*>(spSpot.Get()), static_cast<TsgObject*>(spAmbient.Get())}) {
        ASSERT_GE(spLights->AttachLight(p), 0);
    }
    ASSERT_EQ(spLights->GetLightCount(), 4);
    // The position is taken through the modelview matrix: keep it identity.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_spRenderer->applyLightState(spLights.Get());

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // Slot 3 is off because an ambient light uses no GL light; its colour goes into the light
    // model's ambient instead.
    const bool aExpectedOn[8] = {true, false, true, false, false, false, false, false};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i) != 0, aExpectedOn[i]) << "light " << i;
    }
    // Diffuse 0.5 times intensity 2 gives 1.
    EXPECT_EQ(light4(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    // GL wants the direction towards the light, so (0, -1, 0) is negated. The zero in w marks a
    // light at infinity, while the spot light's position below carries w = 1.
    EXPECT_EQ(light4(GL_LIGHT0, GL_POSITION), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    // 180 is GL's value for a light without a cone.
    EXPECT_FLOAT_EQ(light4(GL_LIGHT0, GL_SPOT_CUTOFF)[0], 180.0f);
    EXPECT_FLOAT_EQ(light4(GL_LIGHT0, GL_CONSTANT_ATTENUATION)[0], 1.0f);
    EXPECT_EQ(light4(GL_LIGHT2, GL_POSITION), (std::array<float, 4>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_FLOAT_EQ(light4(GL_LIGHT2, GL_SPOT_CUTOFF)[0], 30.0f);
    // The exponent is a fraction of 128 like the shininess: 0.5 * 128 = 64.
    EXPECT_FLOAT_EQ(light4(GL_LIGHT2, GL_SPOT_EXPONENT)[0], 64.0f);
    EXPECT_FLOAT_EQ(light4(GL_LIGHT2, GL_CONSTANT_ATTENUATION)[0], 2.0f);
    EXPECT_FLOAT_EQ(light4(GL_LIGHT2, GL_LINEAR_ATTENUATION)[0], 0.5f);
    EXPECT_FLOAT_EQ(light4(GL_LIGHT2, GL_QUADRATIC_ATTENUATION)[0], 0.25f);
    EXPECT_EQ(floats4(GL_LIGHT_MODEL_AMBIENT), (std::array<float, 4>{0.2f, 0.3f, 0.4f, 1.0f}));
    EXPECT_EQ(integer(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);

    // The first gloss pass keeps specular light and blacks out ambient and diffuse; the second
    // does the opposite. The blacked-out colours keep alpha 1.
    m_spRenderer->SetPassMode(TsgRenderer::PASS_GLOSS_FIRST);
    m_spRenderer->applyLightState(spLights.Get());
    EXPECT_EQ(light4(GL_LIGHT0, GL_AMBIENT), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(light4(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    // Still 0.3 with an intensity of 2, so the intensity scales the diffuse colour but not the
    // specular one.
    EXPECT_NEAR(light4(GL_LIGHT0, GL_SPECULAR)[0], 0.3f, 1e-6f);
    m_spRenderer->SetPassMode(TsgRenderer::PASS_GLOSS_SECOND);
    m_spRenderer->applyLightState(spLights.Get());
    EXPECT_EQ(light4(GL_LIGHT0, GL_SPECULAR), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(light4(GL_LIGHT0, GL_DIFFUSE), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    m_spRenderer->SetPassMode(TsgRenderer::PASS_BUMP);
    m_spRenderer->applyLightState(spLights.Get());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Back to the normal pass, since the bump pass disables lighting by itself and would hide what
    // is tested here: a state whose lights are all off also disables it.
    m_spRenderer->SetPassMode(TsgRenderer::PASS_NORMAL);
    spSun->SetOn(false);
    spSpot->SetOn(false);
    spAmbient->SetOn(false);
    // The bump pass left lighting off, so it is switched on again to make the last check mean
    // something.
    glEnable(GL_LIGHTING);
    m_spRenderer->applyLightState(spLights.Get());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// Applying a texture state without textures must clean up every unit the renderer uses, except
// that a reserved unit keeps its 2D texturing.
TEST_F(TsgOpenGLRendererGL, EmptyTextureStateSwitchesOffEveryUnitButKeeps2DOnReservedOnes)
{
    const int iUnits = m_spRenderer->GetTextureUnitCount();
    // One unit to reserve and at least one free one are needed to tell the two cases apart.
    ASSERT_GE(iUnits, 2);
    const int iReserved = iUnits - 1;
    ASSERT_EQ(m_spRenderer->ReserveTextureUnit(iReserved), iReserved);
    // Every target is enabled on every unit, so whatever is off afterwards was switched off by the
    // renderer.
    for (int i = 0; i < iUnits; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_3D);
        glEnable(GL_TEXTURE_CUBE_MAP);
    }
    TsgSmartPointer<TsgTextureState> spTextures = new TsgTextureState;
    m_spRenderer->ApplyTextureState(spTextures.Get());
    // Has to be read before the loop below, which changes the active unit itself.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    for (int i = 0; i < iUnits; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) != 0, i == iReserved) << "unit " << i;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D)) << "unit " << i;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << "unit " << i;
    }
    glActiveTexture(GL_TEXTURE0);
}

// ApplyDefaultStates does two things: it sets some fixed GL settings, and it applies the default
// render states. The override holds back the second part only.
TEST_F(TsgOpenGLRendererGL, DefaultStatesSetTheFixedSettingsEvenUnderOverride)
{
    // Each setting is put to the opposite of what is expected afterwards.
    glEnable(GL_LINE_STIPPLE);
    glDisable(GL_NORMALIZE);
    glEnable(GL_FOG);
    const GLfloat afGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, afGrey);
    m_spRenderer->SetStateOverride(true);
    m_spRenderer->ApplyDefaultStates();
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_EQ(floats4(GL_LIGHT_MODEL_AMBIENT), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(glIsEnabled(GL_FOG));  // the states themselves are left alone
    // The same call without the override now applies the default fog state, which is disabled.
    m_spRenderer->SetStateOverride(false);
    m_spRenderer->ApplyDefaultStates();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

}  // namespace
