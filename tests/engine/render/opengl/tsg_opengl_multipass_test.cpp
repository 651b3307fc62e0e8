// The multi-pass nodes drawn by the OpenGL renderer into real pixels: the
// stencil-masked reflection, the shadow on its receiver, dot3 bump lighting
// and the gloss-weighted highlight, and the GL state each leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/multipass/tsg_projected_texture.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "mesh_scene_fixture.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

// A 2 x 1 RGBA picture with its own GL texture.
class FlatPicture : public FakePictureT<GLImageImportableI> {
public:
    // Copies the two colours into one row of texels, the left one first. With nearest filtering a
    // u below 0.5 reads aLeft and a u above it reads aRight.
    FlatPicture(std::array<unsigned char, 4> aLeft, std::array<unsigned char, 4> aRight)
        : FakePictureT(ClassIdC(TsgImage::OWN_IMPORTER_FIRST, 2), 2, 1, 32)
    {
        for (int i = 0; i < 4; ++i) {
            m_aTexels[i] = aLeft[i];
            m_aTexels[4 + i] = aRight[i];
        }
    }
    // Uploads on the first call and sets *pUploaded to 1 for that call alone; later calls leave it
    // 0 and just bind the same name again. A GL context must be current, and the texture stays
    // bound and enabled on whichever unit was active.
    unsigned int bind(GraphicsDriverC*, unsigned char* pUploaded) override
    {
        *pUploaded = 0;
        // glGenTextures does not hand out the name 0, so 0 can stand for "not uploaded yet".
        if (m_uName == 0) {
            glGenTextures(1, &m_uName);
            glBindTexture(GL_TEXTURE_2D, m_uName);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_aTexels);
            *pUploaded = 1;
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_uName);
        return m_uName;
    }
    // A request to delete changes nothing: m_uName stays set, so a later bind reuses the uploaded
    // texture.
    void delete_texture() override {}
    // RGBA bytes: 0 to 3 are the left texel, 4 to 7 the right one.
    unsigned char m_aTexels[8] = {};
    GLuint m_uName = 0;
};

// A quad of the four corners (counter-clockwise seen from its front) in
// one colour, u along the first edge and v along the last, with the same
// coordinates on units 0 and 1 and in the bump set.
TsgSmartPointer<TsgTriMesh> Quad(const std::array<TsgVector3f, 4>& aCorners, const TsgColorRGB* pColor)
{
    auto* pVertices = new TsgSmartVector3fDataContainer(4);
    auto* pNormals = new TsgSmartVector3fDataContainer(4);
    auto* pCoords = new TsgSmartVector2fDataContainer(4);
    // The normal is the first edge crossed with the last, so it follows the winding of the
    // corners. For a floor the edges run along (1, 0, 0) and (0, 0, -1), whose cross product is
    // (0, 1, 0), straight up; corners given the other way round would turn it down.
    const TsgVector3f vNormal = (aCorners[1] - aCorners[0]).UnitCross(aCorners[3] - aCorners[0]);
    const float afU[4] = {0, 1, 1, 0};
    const float afV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        pVertices->GetArray()[i] = aCorners[i];
        pNormals->GetArray()[i] = vNormal;
        pCoords->GetArray()[i] = TsgVector2f(afU[i], afV[i]);
    }
    TsgSmartColorRGBDataContainer* pColors = nullptr;
    // Without a colour the mesh gets no colour array at all, and it then draws white unless
    // something else colours it. The bump map test depends on telling this from an array of zeros.
    if (pColor != nullptr) {
        pColors = new TsgSmartColorRGBDataContainer(4);
        for (auto& k : pColors->GetArray()) {
            k = *pColor;
        }
    }
    auto* pIndices = new TsgSmartIntDataContainer(6);
    // Both triangles share the diagonal from corner 0 to corner 2. Which corners form the first
    // triangle matters to the mirror tests: with corners 0, 1 and 2 on one line it has no plane,
    // while the second can still have area.
    const std::int32_t ai[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        pIndices->GetArray()[i] = ai[i];
    }
    // The same coordinate container goes in three times, for units 0 and 1 and for the bump set,
    // so a write through one of them would show in the others too.
    TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(4, pVertices, pNormals, pColors, pCoords, 2, pIndices, pCoords,
                                                        nullptr, nullptr, pCoords, nullptr, nullptr, nullptr);
    spMesh->AttachEffect(new TsgEffectModel);
    return spMesh;
}

// A floor quad at height y facing up, x from x0 to x1, z from zNear to zFar.
TsgSmartPointer<TsgTriMesh> Floor(float fY, float fX0, float fX1, float fNear, float fFar, const TsgColorRGB& k)
{
    // The corners run near left, near right, far right, far left, which is counter-clockwise seen
    // from above as long as fNear is the greater z, such as -1.2 against -2.5. Swapping the two
    // would make the floor face down.
    return Quad({TsgVector3f(fX0, fY, fNear), TsgVector3f(fX1, fY, fNear), TsgVector3f(fX1, fY, fFar),
                 TsgVector3f(fX0, fY, fFar)},
                &k);
}

// Makes a new state with depth test and depth writes on. The caller hands the raw pointer straight
// to SetRenderState, so it is not kept or shared between meshes here.
TsgZBufferState* Depth(std::int32_t iCompare)
{
    auto* p = new TsgZBufferState;
    p->SetEnabled(true);
    p->SetWrite(true);
    p->SetCompareFunction(iCompare);
    return p;
}
// A strict comparison: a fragment at exactly the depth already stored fails it. A second pass over
// the same triangles therefore vanishes unless the pass brings its own comparison.
constexpr std::int32_t LESS = 1;

// White diffuse and specular with no ambient, so a lit pixel comes from the angle and the material
// alone. The direction is passed on as given, not normalised here; the wall scene passes (0.5, 0,
// -1), which is longer than 1. The result is a raw pointer for the caller to hold or attach.
TsgDirectionalLight* Sun(const TsgVector3f& vDirection)
{
    auto* pLight = new TsgDirectionalLight;
    pLight->SetDirection(vDirection);
    pLight->SetDiffuse({1, 1, 1});
    pLight->SetAmbient({0, 0, 0});
    pLight->SetSpecular({1, 1, 1});
    pLight->SetIntensity(1.0f);
    pLight->SetOn(true);
    return pLight;
}

// A red square above a blue mirror tile that reflects it.
TsgSmartPointer<TsgNode> ReflectionScene(float fReflectance)
{
    const TsgColorRGB kRed(1, 0, 0);
    const TsgColorRGB kBlue(0, 0, 1);
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    // Reflected about the mirror's plane y = -0.5, a point at height y lands at -1 - y, so the
    // square from -0.3 to 0.1 has its image from -0.7 down to -1.1, still at z = -3. From an eye
    // at the origin the lines of sight to it cross the plane between z -1.4 and -2.1, inside the
    // tile's -1.2 to -2.5.
    TsgSmartPointer<TsgTriMesh> spSquare = Quad({TsgVector3f(-0.3f, -0.3f, -3), TsgVector3f(0.3f, -0.3f, -3),
                                                 TsgVector3f(0.3f, 0.1f, -3), TsgVector3f(-0.3f, 0.1f, -3)},
                                                &kRed);
    // The tile starts at x = 0 while the square spans x -0.3 to 0.3, so half of the image falls
    // beside the mirror. That half is what shows whether the stencil mask works.
    TsgSmartPointer<TsgTriMesh> spMirror = Floor(-0.5f, 0.0f, 2.0f, -1.2f, -2.5f, kBlue);
    // The constructor tells the node which subtree to reflect and in which mesh; it does not put
    // them in the tree. AttachChild does that, so that the update and the render state walk in
    // Frame reach both.
    auto* pNode = new TsgPlanarReflection(spSquare.Get(), spMirror.Get(), fReflectance);
    pNode->AttachChild(spSquare.Get());
    pNode->AttachChild(spMirror.Get());
    spRoot->AttachChild(pNode);
    return spRoot;
}

// A horizontal red tile above a white floor, the sun straight above.
TsgSmartPointer<TsgNode> ShadowScene()
{
    const TsgColorRGB kRed(1, 0, 0);
    const TsgColorRGB kWhite(1, 1, 1);
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    // With the light going straight down, the silhouette has the tile's own x and z: -0.3 to 0.3
    // and -2.5 to -3.5 on the floor at y = -0.5, well inside the floor's edges.
    TsgSmartPointer<TsgTriMesh> spTile = Floor(-0.2f, -0.3f, 0.3f, -2.5f, -3.5f, kRed);
    TsgSmartPointer<TsgTriMesh> spFloor = Floor(-0.5f, -2.0f, 2.0f, -1.2f, -6.0f, kWhite);
    // The sun is given to the shadow node only and is in no light state, so the tile and the floor
    // show their plain vertex colours and the expected values need no lighting sum.
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, -1, 0});
    auto* pNode = new TsgPlanarShadow(spTile.Get(), spFloor.Get(), spSun.Get());
    pNode->AttachChild(spTile.Get());
    pNode->AttachChild(spFloor.Get());
    spRoot->AttachChild(pNode);
    return spRoot;
}

// Adds to the mesh scene fixture what multi-pass tests need: textures backed by a host picture, a
// frame drawn under known states, a stencil probe, and one check that GL and the renderer are both
// back at rest. A test builds a scene, calls Frame, reads pixels and then calls
// ExpectPassStateRestored.
class TsgOpenGLMultipassGL : public MeshSceneGL {
protected:
    // Registers the file handle as an exposed parameter under the image's own id. The image is
    // built from a name alone, so this id is the link between it and the picture; it has to be in
    // place before the texture is drawn.
    void ExposeFile(TsgImage* pImage, FileHandleC& file)
    {
        FileParameterC* pParam = FileParameterC::create(nullptr, "Image", SuperClassIdC(0), ClassIdC(0, 0), 0, 8, true);
        pParam->set_value(0, &file);
        m_params.add_exposed_param(pImage->GetId(), 0, 1, pParam, true);
    }
    // A texture of the picture, nearest texels, exposed to the host.
    TsgTexture* PictureTexture(FlatPicture& picture, FileHandleC& file, const char* sName)
    {
        // The handle may be used again for the next texture: each call renames it and points it at
        // the given picture. It receives the picture's address, so the tests declare the picture
        // and the handle outside their loops, where both outlive the frames drawn from them.
        file.set_name(sName);
        file.set_importable(&picture);
        auto* pTexture = new TsgTexture;
        // Linear filtering would ramp between the two texel centres and blur the step from left to
        // right; nearest keeps each half of a quad at one exact value.
        pTexture->m_iFilter = TsgTexture::FILTER_NEAREST;
        auto* pImage = new TsgImage(sName);
        pTexture->SetImage(pImage);
        ExposeFile(pImage, file);
        return pTexture;
    }
    // A frame as the player draws it, with or without the state override.
    void Frame(TsgSpatial* pRoot, bool bOverride)
    {
        // The order matters: world transforms first, then the render states gathered down the
        // tree. Drawing without these two would use whatever the nodes held before, which for a
        // new scene is nothing.
        pRoot->UpdateFromRoot(0.0f);
        TsgSpatial::PropagateRenderState(nullptr, pRoot);
        m_spRenderer->SetBackgroundColor(TsgColorRGB(0.0f, 0.0f, 0.0f));
        m_spRenderer->ClearAllBits();
        m_spRenderer->EnableVertexArray();
        // The default states go in with the override off, so GL starts from the same known states
        // in both modes. The caller's choice takes effect after that and holds for the draw alone.
        m_spRenderer->SetStateOverride(false);
        m_spRenderer->ApplyDefaultStates();
        m_spRenderer->SetStateOverride(bOverride);
        // Not the range a reset gives: a pass must bring back this one.
        glDepthRange(FRAME_DEPTH_RANGE[0], FRAME_DEPTH_RANGE[1]);
        // Starts from the identity so that no matrix left by an earlier frame, such as a
        // reflection's or a shadow's, carries into this one.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // If the renderer declines to begin, nothing is drawn and the black background stays,
        // which the colour checks of the tests then report.
        if (m_spRenderer->BeginDrawing()) {
            m_spRenderer->DrawSpatial(pRoot);
            m_spRenderer->EndDrawing();
        }
        m_spRenderer->SetStateOverride(false);
        // Unbinding here hides a program that a pass left bound, so a check made after Frame would
        // come too late. A test for that has to look from inside the tree, as the probe leaf in
        // NoPassLeavesAProgramBoundForTheNextMesh does.
        m_spRenderer->UnbindShaders();
    }
    // Reads one stencil value, with y counted from the bottom of the window. One byte holds the
    // range of an 8-bit stencil buffer, and the pack alignment is set so that no row padding
    // applies to the single byte.
    static int Stencil(int iX, int iY)
    {
        GLubyte u = 0;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(iX, iY, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &u);
        return u;
    }
    // Asks GL itself as well as the renderer, since the renderer's flags could say one thing and
    // the context another. sWhat names the case in the failure message, which matters because
    // several tests call this in a loop.
    void ExpectPassStateRestored(const char* sWhat)
    {
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << sWhat;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << sWhat;
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0)) << sWhat;
        GLfloat af[2] = {};
        glGetFloatv(GL_DEPTH_RANGE, af);
        EXPECT_NEAR(af[0], FRAME_DEPTH_RANGE[0], 1e-6f) << sWhat;
        EXPECT_NEAR(af[1], FRAME_DEPTH_RANGE[1], 1e-6f) << sWhat;
        // Colour writes left off would make later meshes vanish without any GL error, so the four
        // channels are checked by reading the mask back.
        GLboolean abMask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, abMask);
        EXPECT_TRUE(abMask[0] && abMask[1] && abMask[2] && abMask[3]) << sWhat;
        // A mirror image turns the winding of its triangles round, so a reflected pass may switch
        // the front face; left switched, the next meshes would show their back sides.
        EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW) << sWhat;
        EXPECT_EQ(m_spRenderer->GetPassMode(), TsgRenderer::PASS_NORMAL) << sWhat;
        EXPECT_FALSE(m_spRenderer->GetSkipBlending()) << sWhat;
        EXPECT_FALSE(m_spRenderer->GetSkipTexture()) << sWhat;
        EXPECT_FALSE(m_spRenderer->GetRedrawPass()) << sWhat;
        EXPECT_FALSE(m_spRenderer->GetReverseCull()) << sWhat;
        EXPECT_FALSE(m_spRenderer->GetReflectionPass()) << sWhat;
        EXPECT_EQ(m_spRenderer->GetCurrentBumpMap(), nullptr) << sWhat;
        // Zero for both depths means that each pass opened was closed and each attribute push had
        // its pop.
        EXPECT_EQ(m_spRenderer->GetPassDepth(), 0) << sWhat;
        EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 0) << sWhat;
        // Comes last because the error flag gathers what went wrong in the frame and in the
        // queries above alike. glGetError also clears the flag it returns, so the next case starts
        // afresh.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << sWhat;
    }
    // Both ends differ from GL's default of 0 and 1, so a lost restore shows at either end.
    // Eighths are exact in binary floating point, which leaves the comparison only the driver's
    // own rounding.
    static constexpr GLfloat FRAME_DEPTH_RANGE[2] = {0.125f, 0.875f};
};

// States what the pixel tests below rest on. Without these capabilities the nodes fall back to
// plain drawing, as the last test shows, and the reflection, shadow and bump map expectations
// would fail for that reason alone.
TEST_F(TsgOpenGLMultipassGL, ContextHasStencilAndTheDot3Path)
{
    EXPECT_GE(integer(GL_STENCIL_BITS), 8);
    EXPECT_TRUE(m_spRenderer->HasStencil());
    EXPECT_TRUE(m_spRenderer->HasStencilAndBlendColor());
    EXPECT_TRUE(m_spRenderer->HasDot3BumpMapping());
    // Here glBlendColor is an entry point found at run time, so it can be null even where the
    // headers declare it.
    EXPECT_NE(glBlendColor, nullptr);
}

TEST_F(TsgOpenGLMultipassGL, StencilReferencesStayInsideTheBuffer)
{
    // The expected references follow ((value - 1) mod (2^bits - 1)) + 1 with a remainder that is
    // not negative, so 0, the value of an unmarked pixel, does not come out. With 8 bits, 256
    // gives 255 mod 255 = 0 and so 1, while -1 gives -2 mod 255 = 253 and so 254. With one bit the
    // sole reference left is 1.
    const struct {
        std::int32_t m_iValue;
        std::int32_t m_iBits;
        std::int32_t m_iReference;
    } aCases[] = {{1, 8, 1}, {255, 8, 255}, {256, 8, 1}, {0, 8, 255}, {-1, 8, 254}, {510, 8, 255}, {3, 1, 1}};
    for (const auto& c : aCases) {
        EXPECT_EQ(TsgOpenGLRenderer::StencilReference(c.m_iValue, c.m_iBits), c.m_iReference)
            << c.m_iValue << " with " << c.m_iBits << " bits";
    }
}

// A red square standing on a floor mirror that covers only x >= 0.
TEST_F(TsgOpenGLMultipassGL, ReflectionShowsInTheMirrorOnly)
{
    // The expected colour is reflectance x red + (1 - reflectance) x blue. At 0.5 both channels
    // come to 127.5, hence 128 with a tolerance; at 0 the mirror is pure blue and at 1 the red
    // image replaces it.
    const struct {
        bool m_bOverride;
        float m_fReflectance;
        std::array<int, 3> m_aMirrored;
    } aCases[] = {
        {false, 0.5f, {128, 0, 128}},
        {true, 0.5f, {128, 0, 128}},
        {false, 0.0f, {0, 0, 255}},
        {false, 1.0f, {255, 0, 0}},
    };
    for (const auto& c : aCases) {
        const bool bOverride = c.m_bOverride;
        SCOPED_TRACE(::testing::Message() << (bOverride ? "state override" : "states applied") << ", reflectance "
                                          << c.m_fReflectance);
        TsgSmartPointer<TsgNode> spRoot = ReflectionScene(c.m_fReflectance);
        Frame(spRoot.Get(), bOverride);

        EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0})) << "the square itself";
        EXPECT_TRUE(Near(Pixel(36, 12), c.m_aMirrored, 8)) << "reflection blended into the mirror";
        // This pixel is at the same height as the one before it but left of x = 0, where the
        // mirror ends. The unmasked image would be red here, so black proves that the stencil cut
        // it off.
        EXPECT_TRUE(Near(Pixel(28, 12), {0, 0, 0})) << "no reflection outside the mirror";
        EXPECT_TRUE(Near(Pixel(55, 12), {0, 0, 255})) << "the mirror's own colour";
        EXPECT_TRUE(Near(Pixel(36, 24), {0, 0, 0})) << "nothing beyond the mirror's far edge";
        ExpectPassStateRestored("reflection");
    }
}

TEST_F(TsgOpenGLMultipassGL, ReflectionWithoutPlaneOrMirrorDrawsPlainly)
{
    const TsgColorRGB kRed(1, 0, 0);
    const TsgColorRGB kBlue(0, 0, 1);
    // A floor mirror whose first triangle is a line: it has no plane to
    // reflect about, though its second triangle shows.
    const float fY = -0.5f;
    // Corners 0, 1 and 2 share z = -1.2 and form the empty first triangle. Quad takes its normal
    // from corners 0, 1 and 3, so the vertex normals still point up; what is missing is just the
    // plane taken from the first triangle.
    TsgSmartPointer<TsgTriMesh> spPlaneless =
        Quad({TsgVector3f(0, fY, -1.2f), TsgVector3f(1, fY, -1.2f), TsgVector3f(2, fY, -1.2f), TsgVector3f(0, fY, -2.5f)},
             &kBlue);
    const struct {
        const char* m_sWhat;
        TsgTriMesh* m_pMirror;
        std::array<int, 3> m_aAtMirror;
    } aCases[] = {
        {"no mirror: the subtree alone", nullptr, {0, 0, 0}},
        {"a mirror without a plane: both as they are", spPlaneless.Get(), {0, 0, 255}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_sWhat);
        TsgSmartPointer<TsgTriMesh> spSquare = Quad({TsgVector3f(-0.3f, -0.3f, -3), TsgVector3f(0.3f, -0.3f, -3),
                                                     TsgVector3f(0.3f, 0.1f, -3), TsgVector3f(-0.3f, 0.1f, -3)},
                                                    &kRed);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        auto* pNode = new TsgPlanarReflection(spSquare.Get(), c.m_pMirror, 0.5f);
        pNode->AttachChild(spSquare.Get());
        if (c.m_pMirror != nullptr) {
            // The plane can be asked for before the mirror is attached, since the constructor was
            // given the mesh. Written as a negated greater-than, the check also holds for a length
            // that is not a number.
            EXPECT_FALSE(pNode->GetNormal().Length() > 1e-6f) << "no plane from a line";
            pNode->AttachChild(c.m_pMirror);
        }
        spRoot->AttachChild(pNode);
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0})) << "the square";
        EXPECT_TRUE(Near(Pixel(36, 12), c.m_aAtMirror)) << "the mirror's own colour, no reflection";
        ExpectPassStateRestored(c.m_sWhat);
        // The mirror belongs to spPlaneless and outlives this round, so it is taken out of the
        // node before the node goes away with spRoot.
        if (c.m_pMirror != nullptr) {
            pNode->DetachChild(c.m_pMirror);
        }
    }
}

// The reflected subtree is a shadow whose receiver is the red square, a
// tile over its top casting onto it: the square's image still shows in
// the mirror only, blended as a square alone is, for the shadow's own
// marks would draw it past the mirror's and wipe those it covers.
TEST_F(TsgOpenGLMultipassGL, AShadowInTheReflectedSubtreeShowsInTheMirrorOnly)
{
    const TsgColorRGB kRed(1, 0, 0);
    const TsgColorRGB kGreen(0, 1, 0);
    const TsgColorRGB kBlue(0, 0, 1);
    TsgSmartPointer<TsgTriMesh> spSquare = Quad({TsgVector3f(-0.3f, -0.3f, -3), TsgVector3f(0.3f, -0.3f, -3),
                                                 TsgVector3f(0.3f, 0.1f, -3), TsgVector3f(-0.3f, 0.1f, -3)},
                                                &kRed);
    // The sun shines along -z, so the tile falls straight back onto the square as the strip from y
    // 0.04 to 0.1. In the mirror that strip lies at -1.04 to -1.1. The pixels read below look at
    // the part of the square under the strip, where red is undimmed.
    TsgSmartPointer<TsgTriMesh> spTile = Quad({TsgVector3f(-0.3f, 0.04f, -2.8f), TsgVector3f(0.3f, 0.04f, -2.8f),
                                               TsgVector3f(0.3f, 0.1f, -2.8f), TsgVector3f(-0.3f, 0.1f, -2.8f)},
                                              &kGreen);
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, 0, -1});
    auto* pShadow = new TsgPlanarShadow(spTile.Get(), spSquare.Get(), spSun.Get());
    pShadow->AttachChild(spTile.Get());
    pShadow->AttachChild(spSquare.Get());
    TsgSmartPointer<TsgTriMesh> spMirror = Floor(-0.5f, 0.0f, 2.0f, -1.2f, -2.5f, kBlue);
    // The shadow node is both the reflected subtree and a child, so it is drawn once inside the
    // reflected pass and once plainly. The two nodes would then compete for the stencil buffer if
    // the inner one marked it during the reflected draw.
    auto* pReflection = new TsgPlanarReflection(pShadow, spMirror.Get(), 0.5f);
    pReflection->AttachChild(pShadow);
    pReflection->AttachChild(spMirror.Get());
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    spRoot->AttachChild(pReflection);
    Frame(spRoot.Get(), false);

    EXPECT_TRUE(Near(Pixel(32, 30), {255, 0, 0})) << "the square itself";
    EXPECT_TRUE(Near(Pixel(36, 12), {128, 0, 128}, 8)) << "its image blended into the mirror";
    EXPECT_TRUE(Near(Pixel(28, 12), {0, 0, 0})) << "no image outside the mirror";
    EXPECT_TRUE(Near(Pixel(55, 12), {0, 0, 255})) << "the mirror's own colour";
    // The three columns are beside the mirror, on the image in the mirror, and on the mirror where
    // there is no image, so a mark left by either node shows up.
    for (int iX : {28, 36, 55}) {
        EXPECT_EQ(Stencil(iX, 12), 0) << "no mark left at x " << iX;
    }
    ExpectPassStateRestored("shadow in a reflection");
}

// Nodes of a kind made and dropped until the next one made marks its pixels
// with reference r (8 stencil bits).
template <class Make>
void SkipToReference(std::int32_t iReference, Make make)
{
    // 8 bits give 255 different references. If the value goes up by one per node, 256 tries pass
    // through them all, wherever the counter stood at the start of the test.
    for (int i = 0; i < 256; ++i) {
        auto* pNode = make();
        // The node is dropped at the end of the round, but its value is not handed out again
        // straight away; the search depends on the counter moving on.
        TsgSmartPointer<TsgNode> spDrop = pNode;
        // The + 1 looks at the node that will be made next, so the caller must make it right after
        // this returns. Another node of the same kind in between would take the reference.
        if (TsgOpenGLRenderer::StencilReference(pNode->GetStencilValue() + 1, 8) == iReference) {
            return;
        }
    }
    ADD_FAILURE() << "no node value gives reference " << iReference;
}

// A shadow whose reference is the reflection's with every bit turned round,
// its receiver beside the mirror and its caster's silhouette reaching over
// both: the mirror keeps its colour, since the reflection leaves no mark.
TEST_F(TsgOpenGLMultipassGL, ReflectionLeavesNoMarkALaterShadowTakesForItsOwn)
{
    const TsgColorRGB kWhite(1, 1, 1);
    const TsgColorRGB kRed(1, 0, 0);
    // This mesh just feeds the constructors of the throwaway nodes and is not part of the drawn
    // tree.
    TsgSmartPointer<TsgTriMesh> spScratch = Floor(-0.5f, 0.0f, 1.0f, -1.2f, -2.5f, kWhite);
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, -1, 0});
    // 25 is 00011001 in binary and 230 is 11100110, its exact complement, as 25 + 230 = 255 shows.
    // A reflection that inverted its mark instead of wiping it would leave 230 in the mirror, and
    // the later shadow would darken those pixels as its own.
    SkipToReference(25, [&] { return new TsgPlanarReflection(spScratch.Get(), spScratch.Get(), 0.5f); });
    TsgSmartPointer<TsgNode> spRoot = ReflectionScene(0.5f);
    SkipToReference(230, [&] { return new TsgPlanarShadow(spScratch.Get(), spScratch.Get(), spSun.Get()); });
    // The silhouette spans x -0.3 to 1.5. The receiver ends at x = 0, where the mirror begins, so
    // -0.3 to 0 falls on the receiver and 0 to 1.5 on the mirror, which must not darken.
    TsgSmartPointer<TsgTriMesh> spTile = Floor(-0.2f, -0.3f, 1.5f, -1.5f, -2.2f, kRed);
    TsgSmartPointer<TsgTriMesh> spReceiver = Floor(-0.5f, -2.0f, 0.0f, -1.2f, -2.5f, kWhite);
    auto* pShadow = new TsgPlanarShadow(spTile.Get(), spReceiver.Get(), spSun.Get());
    // Stops the test if the reference is not the one wanted, because the colours below would then
    // pass without trying the clash.
    ASSERT_EQ(TsgOpenGLRenderer::StencilReference(pShadow->GetStencilValue(), 8), 230);
    pShadow->AttachChild(spTile.Get());
    pShadow->AttachChild(spReceiver.Get());

    // Drawn first without the shadow, so that a mark found now can come from the reflection alone.
    Frame(spRoot.Get(), false);
    for (int iX : {36, 55}) {
        EXPECT_EQ(Stencil(iX, 12), 0) << "no mark left by the reflection alone at x " << iX;
    }
    // Attached after the reflection so that it is drawn after it and meets whatever that pass left
    // in the stencil buffer.
    spRoot->AttachChild(pShadow);
    Frame(spRoot.Get(), false);

    // The white receiver scaled by the shadow factor; adding 0.5 before the cast rounds to the
    // nearest byte instead of cutting off.
    const int iShadow = static_cast<int>(255 * TsgPlanarShadow::SHADOW_FACTOR + 0.5f);
    EXPECT_TRUE(Near(Pixel(24, 12), {iShadow, iShadow, iShadow})) << "the silhouette on its own receiver";
    EXPECT_TRUE(Near(Pixel(55, 12), {0, 0, 255})) << "the mirror under the silhouette keeps its colour";
    for (int iX : {36, 55}) {
        EXPECT_EQ(Stencil(iX, 12), 0) << "no mark left on the mirror at x " << iX;
    }
    ExpectPassStateRestored("reflection, then shadow");

    // A mirror drawn in lines blends only its edges; the marks inside go too.
    TsgSmartPointer<TsgNode> spWired = ReflectionScene(0.5f);
    // ReflectionScene returns a root whose first child is the reflection node. The cast is checked
    // since the mirror is reached through it.
    auto* pReflection = TsgObject::CastTo<TsgPlanarReflection>(spWired->GetChild(0).Get());
    ASSERT_NE(pReflection, nullptr);
    auto* pLines = new TsgWireframeState;
    pLines->SetEnabled(true);
    pReflection->GetMirror()->SetRenderState(pLines);
    Frame(spWired.Get(), false);
    for (int iX : {36, 55}) {
        EXPECT_EQ(Stencil(iX, 12), 0) << "no mark left inside the wire mirror at x " << iX;
    }
    ExpectPassStateRestored("wire mirror");
}

TEST_F(TsgOpenGLMultipassGL, ShadowDarkensTheReceiverUnderTheCaster)
{
    TsgSmartPointer<TsgNode> spRoot = ShadowScene();
    Frame(spRoot.Get(), false);

    const int iShadow = static_cast<int>(255 * TsgPlanarShadow::SHADOW_FACTOR + 0.5f);
    EXPECT_TRUE(Near(Pixel(32, 21), {iShadow, iShadow, iShadow})) << "the silhouette on the floor";
    EXPECT_TRUE(Near(Pixel(10, 21), {255, 255, 255})) << "the floor's own colour beside it";
    EXPECT_TRUE(Near(Pixel(32, 27), {255, 0, 0})) << "the caster itself";
    // The marks must go both under the silhouette and beside it. References repeat after 255
    // nodes, so a mark left here could match that of another shadow drawn later.
    EXPECT_EQ(Stencil(32, 21), 0) << "no mark left under the shadow";
    EXPECT_EQ(Stencil(10, 21), 0) << "no mark left on the receiver";
    ExpectPassStateRestored("shadow");
}

// A white wall at z = -4 lit along (0.5, 0, -1); the caster holds a blue
// mirror tile and a red square in front of it, either in a plain node or
// as a reflection node's mirror and subtree. References given as 0 are
// left as the counters give them.
TsgSmartPointer<TsgNode> WallShadowScene(bool bReflection, std::int32_t iReflectionReference,
                                         std::int32_t iShadowReference)
{
    const TsgColorRGB kWhite(1, 1, 1);
    const TsgColorRGB kBlue(0, 0, 1);
    const TsgColorRGB kRed(1, 0, 0);
    TsgSmartPointer<TsgTriMesh> spScratch = Floor(-0.5f, 0.0f, 1.0f, -1.2f, -2.5f, kWhite);
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun(TsgVector3f(0.5f, 0.0f, -1.0f));
    // The light moves 0.5 in x for each unit of depth. The tile is 1 in front of the wall and
    // shifts by 0.5, from -0.9..-0.5 to -0.4..0; the square is 1.5 in front and shifts by 0.75,
    // from 0.1..0.5 to 0.85..1.25. The two shadows stay apart and lie beside their meshes.
    TsgSmartPointer<TsgTriMesh> spMirror = Quad({TsgVector3f(-0.9f, -0.3f, -3), TsgVector3f(-0.5f, -0.3f, -3),
                                                 TsgVector3f(-0.5f, 0.3f, -3), TsgVector3f(-0.9f, 0.3f, -3)},
                                                &kBlue);
    // About the mirror's plane z = -3 the square's image sits at z = -3.5. From an eye at the
    // origin it crosses that plane at x 0.09 to 0.43, clear of the tile, which ends at -0.5. No
    // image shows in the mirror, so the frame can match that of a plain caster pixel for pixel.
    TsgSmartPointer<TsgTriMesh> spSquare = Quad({TsgVector3f(0.1f, -0.3f, -2.5f), TsgVector3f(0.5f, -0.3f, -2.5f),
                                                 TsgVector3f(0.5f, 0.3f, -2.5f), TsgVector3f(0.1f, 0.3f, -2.5f)},
                                                &kRed);
    TsgSmartPointer<TsgTriMesh> spWall =
        Quad({TsgVector3f(-2, -2, -4), TsgVector3f(2, -2, -4), TsgVector3f(2, 2, -4), TsgVector3f(-2, 2, -4)},
             &kWhite);
    TsgSmartPointer<TsgNode> spCaster;
    if (bReflection) {
        if (iReflectionReference != 0) {
            SkipToReference(iReflectionReference,
                            [&] { return new TsgPlanarReflection(spScratch.Get(), spScratch.Get(), 0.5f); });
        }
        // Made directly after the skip, so it takes the reference asked for. The shadow node
        // further down follows its own skip in the same way.
        spCaster = new TsgPlanarReflection(spSquare.Get(), spMirror.Get(), 0.5f);
    } else {
        spCaster = new TsgNode;
    }
    // Both kinds of caster get the same meshes in the same order, which leaves the node's type as
    // the sole difference between the frames compared.
    spCaster->AttachChild(spMirror.Get());
    spCaster->AttachChild(spSquare.Get());
    if (iShadowReference != 0) {
        SkipToReference(iShadowReference,
                        [&] { return new TsgPlanarShadow(spScratch.Get(), spScratch.Get(), spSun.Get()); });
    }
    auto* pShadow = new TsgPlanarShadow(spCaster.Get(), spWall.Get(), spSun.Get());
    pShadow->AttachChild(spCaster.Get());
    pShadow->AttachChild(spWall.Get());
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    spRoot->AttachChild(pShadow);
    return spRoot;
}

// A caster's shadow is that of the geometry it holds, whatever nodes hold
// it: a reflection in the caster casts what a plain node with the same
// meshes casts, also when its stencil reference is the shadow's.
TEST_F(TsgOpenGLMultipassGL, AReflectionInACasterCastsTheShadowOfItsMeshes)
{
    using Frame64 = std::vector<std::array<int, 3>>;
    // Copies the whole back buffer as colours without alpha, row by row from the bottom. Pixel x,
    // y is entry y x SIZE + x, and since both frames are read the same way they can be compared
    // index by index. It must run before the next Frame clears the buffer.
    const auto readFrame = [] {
        std::vector<unsigned char> aBytes(4 * SIZE * SIZE);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, aBytes.data());
        Frame64 a;
        for (std::size_t i = 0; i < aBytes.size(); i += 4) {
            a.push_back({aBytes[i], aBytes[i + 1], aBytes[i + 2]});
        }
        return a;
    };
    const int iShadow = static_cast<int>(255 * TsgPlanarShadow::SHADOW_FACTOR + 0.5f);
    // Counts the pixels within 8 of the shadow's grey, which measures the area in shadow wherever
    // it lies.
    const auto darkened = [&](const Frame64& a) {
        return std::count_if(a.begin(), a.end(), [&](const std::array<int, 3>& k) {
            return static_cast<bool>(Near(k, {iShadow, iShadow, iShadow}, 8));
        });
    };
    // The scene is a temporary that lives until the end of this statement, so it outlasts the draw
    // and is gone before the next scene is built.
    Frame(WallShadowScene(false, 0, 0).Get(), false);
    const Frame64 aPlain = readFrame();
    ExpectPassStateRestored("plain caster");
    // The tile's shadow lands at x -0.4 to 0 of the wall, the square's at
    // 0.85 to 1.25.
    ASSERT_TRUE(Near(Pixel(29, 32), {iShadow, iShadow, iShadow})) << "the tile's shadow";
    ASSERT_TRUE(Near(Pixel(49, 32), {iShadow, iShadow, iShadow})) << "the square's shadow";
    ASSERT_TRUE(Near(Pixel(5, 5), {255, 255, 255})) << "the lit wall";
    const auto iPlainDarkened = darkened(aPlain);
    // Makes sure there is a real area to compare; two frames with hardly a shadow in them would
    // otherwise agree on the count below.
    ASSERT_GT(iPlainDarkened, 40);

    const struct {
        const char* m_sWhat;
        std::int32_t m_iReflection;
        std::int32_t m_iShadow;
    } aCases[] = {
        {"reflection and shadow references apart", 40, 41},
        {"the same reference for both", 60, 60},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_sWhat);
        Frame(WallShadowScene(true, c.m_iReflection, c.m_iShadow).Get(), false);
        const Frame64 aReflection = readFrame();
        EXPECT_TRUE(Near(Pixel(29, 32), {iShadow, iShadow, iShadow})) << "the tile's shadow";
        EXPECT_TRUE(Near(Pixel(49, 32), {iShadow, iShadow, iShadow})) << "the square's shadow";
        EXPECT_EQ(darkened(aReflection), iPlainDarkened);
        // An equal count would miss a shadow that moved, so the frames are also compared pixel by
        // pixel. Summing the differences gives one message instead of one for each pixel.
        int iDiffering = 0;
        for (std::size_t i = 0; i < aPlain.size(); ++i) {
            iDiffering += Near(aReflection[i], aPlain[i], 8) ? 0 : 1;
        }
        EXPECT_EQ(iDiffering, 0) << "pixels unlike the plain caster's frame";
        EXPECT_EQ(Stencil(29, 32), 0) << "no mark left on the wall";
        ExpectPassStateRestored(c.m_sWhat);
    }
}

// A quad filling the view, a flat normal map (straight up) and the sun at
// two angles: the dot3 stage gives N . L per pixel.
TEST_F(TsgOpenGLMultipassGL, BumpMapLightsPerPixelFromTheLightDirection)
{
    // The sine of 60 degrees. The direction (-s, 0, -0.5) has length 1 and L is its opposite,
    // (0.866, 0, 0.5), so against the normal (0, 0, 1) N . L is 0.5.
    const float s = std::sqrt(3.0f) / 2.0f;
    // The first pass gives N . L; the second multiplies the light vector's
    // colour ((L + 1) / 2) onto it, since the meshes keep it as colour.
    const struct {
        const char* m_sWhat;
        TsgVector3f m_vDirection;
        std::array<int, 3> m_aExpected;
    } aCases[] = {
        // L = (0, 0, 1): 1 x (0.5, 0.5, 1).
        {"light along the normal", {0, 0, -1}, {128, 128, 255}},
        // L = (sin 60, 0, cos 60): 0.5 x (0.933, 0.5, 0.75).
        {"light at 60 degrees", {-s, 0, -0.5f}, {119, 64, 96}},
    };
    // A byte b stands for 2b / 255 - 1, so 128 is about 0.004 and 255 is 1: the normal (0, 0, 1)
    // within one step of 8 bits. Both texels are the same, so u does not matter.
    FlatPicture normals({128, 128, 255, 255}, {128, 128, 255, 255});
    FileHandleC file;
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_sWhat);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spQuad =
            Quad({TsgVector3f(-1, -1, -2), TsgVector3f(1, -1, -2), TsgVector3f(1, 1, -2), TsgVector3f(-1, 1, -2)},
                 nullptr);
        // LESS would hide the second pass were its depth compare kept.
        spQuad->SetRenderState(Depth(LESS));
        TsgSmartPointer<TsgDirectionalLight> spSun = Sun(c.m_vDirection);
        auto* pNode = new TsgBumpMap(spQuad.Get(), PictureTexture(normals, file, "normals.png"), spSun.Get(), false);
        pNode->AttachChild(spQuad.Get());
        spRoot->AttachChild(pNode);
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 32), c.m_aExpected, 8));
        // A directional light on a flat map gives the same result near the corner as in the
        // middle, so a difference here would mean light vectors that vary across the quad.
        EXPECT_TRUE(Near(Pixel(5, 60), c.m_aExpected, 8));
        EXPECT_EQ(spQuad->GetColors(), nullptr) << "the light vectors stay in the node's array";
        // Outside the node the mesh draws as its data says: no colours, so
        // white, not the black of a zeroed colour array.
        TsgSmartPointer<TsgNode> spPlain = new TsgNode;
        // The mesh leaves the node before it gets its new parent, so it does not hang in two
        // places of the tree.
        pNode->DetachChild(spQuad.Get());
        spPlain->AttachChild(spQuad.Get());
        // Clears a cull flag the mesh may carry from its time under the node, which would keep it
        // from being drawn here.
        spQuad->SetForceCull(false);
        Frame(spPlain.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 255}));
        ExpectPassStateRestored("bump map");
    }
}

// Diffuse 0.25 and specular 0.5 under a white sun; the gloss texture's alpha
// is 0 on the left and 1 on the right.
TEST_F(TsgOpenGLMultipassGL, GlossMapWeighsTheHighlightByTheGlossTexture)
{
    FlatPicture gloss({255, 255, 255, 0}, {255, 255, 255, 255});
    FileHandleC file;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spQuad =
        Quad({TsgVector3f(-1, -1, -2), TsgVector3f(1, -1, -2), TsgVector3f(1, 1, -2), TsgVector3f(-1, 1, -2)}, nullptr);
    // The sums behind the expected values: diffuse alone is 0.25 x 255 = 64, and with the
    // highlight at full weight (0.25 + 0.5) x 255 = 191. Emissive and ambient are zero so that
    // nothing else adds to them.
    auto* pMaterial = new TsgMaterialState;
    pMaterial->SetEmissive({0, 0, 0});
    pMaterial->SetAmbient({0, 0, 0});
    pMaterial->SetDiffuse({0.25f, 0.25f, 0.25f});
    pMaterial->SetSpecular({0.5f, 0.5f, 0.5f});
    // Anything positive to the power 0 is 1, so the highlight has its full strength across the
    // whole quad. The step from 64 to 191 can then come from the gloss texture alone, not from the
    // falloff of a highlight.
    pMaterial->SetShininess(0.0f);
    pMaterial->SetAlpha(1.0f);
    spQuad->SetRenderState(pMaterial);
    spQuad->SetRenderState(Depth(LESS));
    auto* pLights = new TsgLightState;
    pLights->AttachLight(Sun({0, 0, -1}));
    // The lights hang on the root and reach the quad through the state walk in Frame.
    spRoot->SetRenderState(pLights);
    TsgTexture* pGloss = PictureTexture(gloss, file, "gloss.png");
    pGloss->m_iApplyMode = TsgTexture::MODULATE;
    auto* pNode = new TsgGlossMap(spQuad.Get(), pGloss, 1);
    pNode->AttachChild(spQuad.Get());
    spRoot->AttachChild(pNode);
    // Another user's unit stays its own.
    ASSERT_EQ(m_spRenderer->ReserveTextureUnit(2), 2);
    Frame(spRoot.Get(), false);

    EXPECT_TRUE(Near(Pixel(16, 32), {64, 64, 64}, 8)) << "no highlight where the gloss map is dark";
    EXPECT_TRUE(Near(Pixel(48, 32), {191, 191, 191}, 8)) << "diffuse plus the highlight where it is bright";
    EXPECT_FALSE(m_spRenderer->IsTextureUnitReserved(1)) << "its unit is free again";
    EXPECT_TRUE(m_spRenderer->IsTextureUnitReserved(2));
    m_spRenderer->FreeTextureUnit(2);
    ExpectPassStateRestored("gloss map");
}

TEST_F(TsgOpenGLMultipassGL, GlossMapFreesOnlyAUnitItReserved)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spQuad =
        Quad({TsgVector3f(-1, -1, -2), TsgVector3f(1, -1, -2), TsgVector3f(1, 1, -2), TsgVector3f(-1, 1, -2)}, nullptr);
    auto* pNode = new TsgGlossMap(spQuad.Get(), new TsgTexture, 3);
    pNode->AttachChild(spQuad.Get());
    spRoot->AttachChild(pNode);
    // The first frame finds unit 3 free, so the node can take it and has to give it back. The
    // second runs while the test holds the unit, so a node that freed its unit without asking who
    // reserved it would be caught.
    Frame(spRoot.Get(), false);
    EXPECT_EQ(m_spRenderer->ReserveTextureUnit(3), 3) << "unit 3 free again after the node's pass";
    Frame(spRoot.Get(), false);
    EXPECT_TRUE(m_spRenderer->IsTextureUnitReserved(3)) << "the node did not free a unit it could not have";
    m_spRenderer->FreeTextureUnit(3);
}

TEST_F(TsgOpenGLMultipassGL, ProjectedTextureTakesTheHighestFreeUnit)
{
    ASSERT_GE(m_spRenderer->GetTextureUnitCount(), 4);
    TsgSmartPointer<TsgTriMesh> spQuad =
        Quad({TsgVector3f(-1, -1, -2), TsgVector3f(1, -1, -2), TsgVector3f(1, 1, -2), TsgVector3f(-1, 1, -2)}, nullptr);
    TsgProjectedTexture projected;
    projected.m_spSubtree = spQuad.Get();
    projected.m_spProjector = new TsgOpenGLCamera;
    projected.m_spProjector->SetFrustum(1.0f, 10.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    projected.m_spTexture = new TsgTexture;
    projected.m_spTextureState = new TsgTextureState;

    // ReserveTextureUnit returns the unit asked for when it was free. With the top unit held by
    // someone else, the projection has to settle for unit 2.
    ASSERT_EQ(m_spRenderer->ReserveTextureUnit(3), 3);
    // What the subtree's draw sees: unit 2 taken and generating coordinates.
    bool bDrawn = false;
    bool bUnitTwo = false;
    bool bGenerating = false;
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = new TsgSceneTestLeaf;
    // The checks run inside the subtree's draw because the unit is given back before
    // beginTextureProjection returns; afterwards there would be nothing to see.
    spLeaf->m_onDraw = [&](TsgRenderer* pRenderer) {
        bDrawn = true;
        bUnitTwo = pRenderer->IsTextureUnitReserved(2);
        // Texture coordinate generation is switched per unit, so unit 2 has to be the active one
        // for the query. Unit 0 is made active again so that the probe does not disturb the draw
        // it is watching.
        glActiveTexture(GL_TEXTURE2);
        bGenerating = glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_Q);
        glActiveTexture(GL_TEXTURE0);
    };
    projected.m_spSubtree = spLeaf.Get();
    m_spRenderer->beginTextureProjection(&projected);
    EXPECT_TRUE(bDrawn);
    EXPECT_TRUE(bUnitTwo);
    EXPECT_TRUE(bGenerating);
    EXPECT_FALSE(m_spRenderer->IsTextureUnitReserved(2)) << "unit 2 given back";
    EXPECT_TRUE(m_spRenderer->IsTextureUnitReserved(3)) << "the other user's unit kept";
    glActiveTexture(GL_TEXTURE2);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // Unit 3 is still held from above, so units 0 to 2 complete the four. The mask 0xF below has
    // exactly these four bits set.
    for (int i = 0; i < 3; ++i) {
        m_spRenderer->ReserveTextureUnit(i);
    }
    // Cleared because the first projection set it; otherwise the next check would see the old
    // draw.
    bDrawn = false;
    m_spRenderer->beginTextureProjection(&projected);
    EXPECT_FALSE(bDrawn) << "all units taken: nothing drawn";
    EXPECT_EQ(m_spRenderer->GetReservedTextureUnits(), 0xFu) << "nothing freed";
    for (int i = 0; i < 4; ++i) {
        m_spRenderer->FreeTextureUnit(i);
    }
}

// Each of the four nodes over an unshaded quad, between a mesh drawn with
// a red fragment program and an unshaded white mesh: the pass must not give
// the white mesh the program back.
TEST_F(TsgOpenGLMultipassGL, NoPassLeavesAProgramBoundForTheNextMesh)
{
    // A level of 0 would mean no fragment program support, and then the red mesh could not play
    // its part.
    ASSERT_GT(m_spRenderer->GetFragmentProgramLevel(), 0);
    const TsgColorRGB kWhite(1, 1, 1);
    const TsgColorRGB kGrey(0.5f, 0.5f, 0.5f);
    FlatPicture normals({128, 128, 255, 255}, {128, 128, 255, 255});
    FileHandleC file;
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, -1, 0});
    const auto square = [](float fX0, float fY0, float fX1, float fY1, const TsgColorRGB& k) {
        return Quad({TsgVector3f(fX0, fY0, -2), TsgVector3f(fX1, fY0, -2), TsgVector3f(fX1, fY1, -2),
                     TsgVector3f(fX0, fY1, -2)},
                    &k);
    };
    const struct {
        const char* m_sWhat;
        std::function<TsgNode*(TsgTriMesh*, TsgTriMesh*)> m_make;
    } aCases[] = {
        {"reflection", [](TsgTriMesh* pChild, TsgTriMesh* pPlane) { return new TsgPlanarReflection(pChild, pPlane, 0.5f); }},
        {"shadow", [&](TsgTriMesh* pChild, TsgTriMesh* pPlane) { return new TsgPlanarShadow(pChild, pPlane, spSun.Get()); }},
        {"bump map", [&](TsgTriMesh* pChild, TsgTriMesh*) {
             return new TsgBumpMap(pChild, PictureTexture(normals, file, "normals.png"), spSun.Get(), false);
         }},
        {"gloss map", [](TsgTriMesh* pChild, TsgTriMesh*) { return new TsgGlossMap(pChild, new TsgTexture, 1); }},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_sWhat);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        // The mesh's own colour is white, so red at its pixel can come from the fragment program
        // alone.
        TsgSmartPointer<TsgTriMesh> spRed = square(-1.0f, -1.0f, -0.5f, -0.5f, kWhite);
        auto* pRedProgram = new TsgPixelShader(nullptr);
        pRedProgram->SetProgram(0, "!!ARBfp1.0\nMOV result.color, {1.0, 0.0, 0.0, 1.0};\nEND\n", 10);
        spRed->SetPixelShader(pRedProgram);
        TsgSmartPointer<TsgTriMesh> spChild = square(-0.25f, -0.25f, 0.25f, 0.25f, kGrey);
        // A plane under the child for the reflection and the shadow.
        TsgSmartPointer<TsgTriMesh> spPlane = Floor(-0.9f, -0.2f, 0.2f, -1.5f, -1.8f, kGrey);
        TsgSmartPointer<TsgTriMesh> spWhite = square(0.5f, 0.5f, 1.0f, 1.0f, kWhite);
        TsgNode* pNode = c.m_make(spChild.Get(), spPlane.Get());
        pNode->AttachChild(spChild.Get());
        pNode->AttachChild(spPlane.Get());
        // The expectation inside the leaf's callback checks nothing if the leaf is not drawn. This
        // flag turns a probe that was skipped into a failure.
        bool bProbed = false;
        TsgSmartPointer<TsgSceneTestLeaf> spProbe = new TsgSceneTestLeaf;
        spProbe->SetLocalTranslate(TsgVector3f(0, 0, -3));
        spProbe->m_onDraw = [&](TsgRenderer*) {
            bProbed = true;
            // Asked in the middle of the frame, right after the node, while a program brought back
            // by the pass would still be enabled.
            EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) << "the renderer believes none is bound";
        };
        // The children are attached in the order the test needs them drawn: the program's mesh,
        // the node, the probe, then the white mesh that would turn red under a leftover program.
        spRoot->AttachChild(spRed.Get());
        spRoot->AttachChild(pNode);
        spRoot->AttachChild(spProbe.Get());
        spRoot->AttachChild(spWhite.Get());
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(bProbed);
        EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0})) << "the program's own mesh";
        EXPECT_TRUE(Near(Pixel(60, 60), {255, 255, 255})) << "the unshaded mesh after the node";
        ExpectPassStateRestored(c.m_sWhat);
    }
}

// Multi-pass nodes nested deep, of one kind and of all four in turn: each
// open pass draws its child twice (the reflection once reflected and once
// plainly; the shadow once as it is and once flattened, every node in it
// then plain, and plain itself inside a reflected pass), so the bound on
// open passes bounds the work, and no pass pushes past GL's attribute
// stack.
TEST_F(TsgOpenGLMultipassGL, DeepNestingDrawsBoundedWithoutAStackOverflow)
{
    const TsgColorRGB kGrey(0.5f, 0.5f, 0.5f);
    TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, -1, 0});
    FlatPicture normals({128, 128, 255, 255}, {128, 128, 255, 255});
    FileHandleC file;
    // One texture is shared by the bump maps of every case, so it is held here, not by the nodes,
    // which go away after each round.
    TsgSmartPointer<TsgTexture> spNormals = PictureTexture(normals, file, "normals.png");
    enum Kind { REFLECTION, SHADOW, BUMP, GLOSS };
    const auto make = [&](Kind eKind, TsgSpatial* pChild, TsgTriMesh* pFloor) -> TsgNode* {
        switch (eKind) {
        case REFLECTION: return new TsgPlanarReflection(pChild, pFloor, 0.5f);
        case SHADOW: return new TsgPlanarShadow(pChild, pFloor, spSun.Get());
        case BUMP: return new TsgBumpMap(pChild, spNormals.Get(), spSun.Get(), false);
        default: return new TsgGlossMap(pChild, new TsgTexture, 1);
        }
    };
    // Past the bound a node draws its child once, so going from 8 to 20 deep adds no draws. Four
    // open gloss maps give 2 x 2 x 2 x 2 = 16; without a bound, 20 of them would draw the leaf
    // 2^20 = 1048576 times.
    const struct {
        const char* m_sWhat;
        std::vector<Kind> m_aeCycle;
        int m_iDepth;
        int m_iDraws;
    } aCases[] = {
        {"gloss maps", {GLOSS}, 20, 16},
        // 1 plain at the fifth level, then 1 + 1 a level up.
        {"shadows", {SHADOW}, 20, 5},
        {"reflection and gloss in turn", {REFLECTION, GLOSS}, 8, 16},
        {"reflection and gloss in turn", {REFLECTION, GLOSS}, 20, 16},
        // Reflected, the shadow draws plainly and the next gloss map opens:
        // 2 x 2 x 2; then plainly 2 x (2 + 1).
        {"all four, the reflection outermost", {REFLECTION, GLOSS, SHADOW, BUMP}, 8, 14},
        {"all four, the reflection outermost", {REFLECTION, GLOSS, SHADOW, BUMP}, 20, 14},
        // 2 x (2 x 2 + 1).
        {"all four, the reflection innermost of a cycle", {BUMP, SHADOW, GLOSS, REFLECTION}, 20, 10},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(::testing::Message() << c.m_sWhat << ", " << c.m_iDepth << " deep");
        int iDraws = 0;
        GLint iDeepest = 0;
        TsgSmartPointer<TsgSceneTestLeaf> spLeaf = new TsgSceneTestLeaf;
        spLeaf->SetLocalTranslate(TsgVector3f(0, 0, -3));
        // Runs once per draw that reaches the leaf, beneath the passes open at that moment, so it
        // sees both the number of draws and the attribute stack at its deepest.
        spLeaf->m_onDraw = [&](TsgRenderer*) {
            ++iDraws;
            iDeepest = std::max(iDeepest, integer(GL_ATTRIB_STACK_DEPTH));
        };
        // Keeps the floors alive for the whole round. Bump and gloss maps do not attach theirs, so
        // nothing else in this loop would hold them.
        std::vector<TsgSmartPointer<TsgTriMesh>> aspFloors;
        TsgSmartPointer<TsgSpatial> spInner = spLeaf.Get();
        // Built from the leaf out: the last node made is the outermost.
        for (int i = c.m_iDepth - 1; i >= 0; --i) {
            aspFloors.push_back(Floor(-0.9f, -0.2f, 0.2f, -1.5f, -1.8f, kGrey));
            // The index counts from the outermost node, so the first kind of the cycle ends up on
            // the outside. For reflection and gloss 8 deep, i = 7 makes the innermost node a gloss
            // map and i = 0 the outermost a reflection.
            const Kind eKind = c.m_aeCycle[static_cast<std::size_t>(i) % c.m_aeCycle.size()];
            TsgNode* pNode = make(eKind, spInner.Get(), aspFloors.back().Get());
            pNode->AttachChild(spInner.Get());
            if (eKind == REFLECTION || eKind == SHADOW) {
                pNode->AttachChild(aspFloors.back().Get());
            }
            // This comes after AttachChild on purpose of ownership: the new node already holds the
            // old one as its child, so letting go of it here does not destroy it.
            spInner = pNode;
        }
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        spRoot->AttachChild(spInner.Get());
        Frame(spRoot.Get(), false);
        EXPECT_EQ(iDraws, c.m_iDraws) << "two draws per open pass, one per plain one";
        // Equality shows two things at once: the nesting does reach the bound, and each open pass
        // costs a single entry on the attribute stack. GL promises room for at least 16 entries,
        // which 20 nested passes could overrun.
        EXPECT_EQ(iDeepest, TsgOpenGLRenderer::MAX_PASS_NESTING);
        ExpectPassStateRestored(c.m_sWhat);
    }
}

}  // namespace

namespace {

// A renderer with capabilities taken away, as an older context would have.
class LimitedRenderer : public TsgKiroOGLRenderer {
public:
    LimitedRenderer() : TsgKiroOGLRenderer(64, 64) {}
    // Overwrites the flags that say what the context can do. It has to be called after
    // InitCapabilities, as the test does, so that the reduced set is the one in force when drawing
    // starts.
    void Limit(bool bStencilAndBlendColor, bool bStencil, bool bDot3)
    {
        m_bStencilAndBlendColor = bStencilAndBlendColor;
        m_bStencil = bStencil;
        m_bDot3BumpMapping = bDot3;
    }
};

TEST_F(TsgOpenGLMultipassGL, WithoutTheCapabilitiesEveryNodeDrawsPlainly)
{
    TsgSmartPointer<LimitedRenderer> spLimited = new LimitedRenderer;
    spLimited->InitCapabilities();
    spLimited->Limit(false, false, false);
    TsgSmartPointer<TsgCamera> spPrevious;
    // The camera is taken from the fixture's renderer before the limited one receives it, so it is
    // not attached to both. spPrevious merely takes the camera each call hands back.
    m_spRenderer->AttachCamera(nullptr, spPrevious);
    spLimited->AttachCamera(m_spCamera.Get(), spPrevious);
    spLimited->SetSize(SIZE, SIZE);
    // Frame and ExpectPassStateRestored both work through m_spRenderer, so from here on they draw
    // with and check the limited renderer.
    m_spRenderer = spLimited.Get();

    const TsgColorRGB kRed(1, 0, 0);
    // Reflection: mirror and square as they are, no reflection.
    {
        // The scene and the pixels are those of the full reflection test, so blue here in place of
        // the blend comes down to the missing capability. The shadow block below repeats its own
        // test in the same way.
        TsgSmartPointer<TsgNode> spRoot = ReflectionScene(0.5f);
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0}));
        EXPECT_TRUE(Near(Pixel(36, 12), {0, 0, 255})) << "the mirror's own colour, no reflection";
        ExpectPassStateRestored("reflection without the capability");
    }
    // Shadow: caster and receiver, no silhouette.
    {
        TsgSmartPointer<TsgNode> spRoot = ShadowScene();
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 21), {255, 255, 255})) << "no silhouette without stencil bits";
        EXPECT_TRUE(Near(Pixel(32, 27), {255, 0, 0}));
        ExpectPassStateRestored("shadow without the capability");
    }
    // Bump map: the child once, with its own colours.
    {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spQuad =
            Quad({TsgVector3f(-1, -1, -2), TsgVector3f(1, -1, -2), TsgVector3f(1, 1, -2), TsgVector3f(-1, 1, -2)},
                 &kRed);
        TsgSmartPointer<TsgDirectionalLight> spSun = Sun({0, 0, -1});
        // The texture has no picture. It is not needed, because a child drawn plainly shows its
        // red vertex colours, where the dot3 passes would show the light instead.
        auto* pNode = new TsgBumpMap(spQuad.Get(), new TsgTexture, spSun.Get(), false);
        pNode->AttachChild(spQuad.Get());
        spRoot->AttachChild(pNode);
        Frame(spRoot.Get(), false);
        EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0})) << "its own colour, no light vectors";
        ExpectPassStateRestored("bump map without the capability");
    }
}

}  // namespace
