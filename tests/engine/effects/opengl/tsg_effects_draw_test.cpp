// Every effect drawn through the OpenGL renderer in a real context: the
// pixels it leaves and the GL state it gives back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/tsg_controller.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_texture_state.h"
#include "tests/engine/render/opengl/mesh_scene_fixture.h"

class TsgGLSlideController;
// Has to come before the class body, where getTypeRecord names this record.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgGLSlideController>{&TsgTypeOf<TsgController>, "TsgGLSlideController"};

// Moves its spatial to x = time.
class TsgGLSlideController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgGLSlideController>; }
    bool Update(float fTime) override
    {
        // An object that is no spatial is left alone, and the update still reports true.
        if (auto* p = TsgObject::CastTo<TsgSpatial>(GetObject())) {
            // Sets the whole local translation, so y and z become 0. A mesh that needs a depth
            // must hang below the moved node.
            p->SetLocalTranslate({fTime, 0, 0});
        }
        return true;
    }
};

namespace {

// A mesh of the points (with normals +z) and no effect, at depth z.
TsgSmartPointer<TsgTriMesh> Points(std::initializer_list<TsgVector3f> aPoints, float fZ)
{
    const auto n = static_cast<int>(aPoints.size());
    auto* pVertices = new TsgSmartVector3fDataContainer(n);
    auto* pNormals = new TsgSmartVector3fDataContainer(n);
    int i = 0;
    for (const TsgVector3f& p : aPoints) {
        pVertices->GetArray()[static_cast<std::size_t>(i)] = p;
        // The index advances only in this second store, so the point and its normal land in the
        // same slot.
        pNormals->GetArray()[static_cast<std::size_t>(i++)] = {0, 0, 1};
    }
    TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh(n, pVertices, pNormals, nullptr, nullptr, 0, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The depth goes into the translation and not into the points, which keep their model-space
    // values.
    sp->SetLocalTranslate({0, 0, fZ});
    return sp;
}

// Returns a new state that nobody holds yet; the callers pass it straight to SetRenderState.
TsgMaterialState* Diffuse(const TsgColorRGB& c)
{
    auto* p = new TsgMaterialState;
    p->SetDiffuse(c);
    return p;
}

class TsgEffectsDrawGL : public MeshSceneGL {
protected:
    // Window pixel of a point at depth z in front of the camera.
    static std::array<int, 2> Project(float x, float y, float z)
    {
        // The view reaches 0.5 to each side at depth 1, so 2 at depth 4. For x = 1 and z = -4 the
        // slope is 0.25, which maps to 0.25 / 0.5 x 0.5 + 0.5 = 0.75 of SIZE. z must be negative.
        return {static_cast<int>((x / -z / 0.5f * 0.5f + 0.5f) * SIZE),
                static_cast<int>((y / -z / 0.5f * 0.5f + 0.5f) * SIZE)};
    }
    std::array<int, 3> At(float x, float y, float z)
    {
        // Reads what the last drawn frame left, so Frame has to come first.
        const auto xy = Project(x, y, z);
        return Pixel(xy[0], xy[1]);
    }
    // Draws the root and checks what every effect must give back.
    void Frame(TsgSpatial* pRoot)
    {
        // Gives the current colour a known value that the check after the frame can compare with.
        glColor4f(1, 1, 1, 1);
        DrawFrame(pRoot);
        // A failed ASSERT leaves only this helper, and the calling test goes on with its pixel
        // checks.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        GLfloat afColor[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, afColor);
        for (const float f : afColor) {
            EXPECT_EQ(f, 1.0f) << "the current colour is given back";
        }
        GLint iUnit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &iUnit);
        EXPECT_EQ(iUnit, GL_TEXTURE0);
        GLint iMode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &iMode);
        EXPECT_EQ(iMode, GL_MODELVIEW);
        GLfloat fWidth = 0;
        // The curve and trail tests set a width of 3, which a draw that forgets to restore it
        // would leave here.
        glGetFloatv(GL_LINE_WIDTH, &fWidth);
        EXPECT_EQ(fWidth, 1.0f);
    }
};

const std::array<int, 3> BLACK{0, 0, 0};
const std::array<int, 3> WHITE{255, 255, 255};

TEST_F(TsgEffectsDrawGL, MetaballsDrawTheBall)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    auto spMesh = Points({{0, 0, 0}}, -4);
    auto* pBalls = new TsgEffectMetaballs;
    pBalls->m_fSizeX = pBalls->m_fSizeY = pBalls->m_fSizeZ = 2.0f;
    pBalls->m_iMaximumX = pBalls->m_iMaximumY = pBalls->m_iMaximumZ = 16;
    pBalls->m_iResolutionX = pBalls->m_iResolutionY = pBalls->m_iResolutionZ = 16;
    // Ball 0 sits at the mesh's origin with radius 0.5. The probe at (0.3, 0.3) is about 0.42 from
    // the centre and so inside, while 0.7 is outside.
    pBalls->GetBall(0).m_iEnabled = 1;
    pBalls->GetBall(0).m_fRadius = 0.5f;
    spMesh->AttachEffect(pBalls);
    spRoot->AttachChild(spMesh.Get());
    Frame(spRoot.Get());
    EXPECT_TRUE(Near(At(0, 0, -4), WHITE));
    EXPECT_TRUE(Near(At(0.3f, 0.3f, -4), WHITE));
    EXPECT_TRUE(Near(At(0.7f, 0, -4), BLACK));
}

TEST_F(TsgEffectsDrawGL, BillboardsFaceTheCameraAndGiveTheArraysBack)
{
    // Billboards on the corners first, then the square's own Model effect,
    // which must read the square's arrays, not the billboards'.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f, 1.0f);
    // The smart pointer keeps the Model effect alive between the detach and the attach, when the
    // mesh no longer refers to it.
    TsgSmartPointer<TsgEffectState> spModel = spSquare->GetFirstEffect();
    spSquare->DetachEffect(spModel.Get());
    auto* pBoards = new TsgEffectBillboard;
    pBoards->m_fSizeX = pBoards->m_fSizeY = 0.5f;
    spSquare->AttachEffect(pBoards);
    spSquare->AttachEffect(spModel.Get());
    spSquare->SetLocalTranslate({0, 0, 0});
    spRoot->AttachChild(spSquare.Get());
    spRoot->SetRenderState(Diffuse({1, 1, 1}));
    Frame(spRoot.Get());
    EXPECT_TRUE(Near(At(0, 0, -4), WHITE)) << "the square drawn from its own arrays";
    // The point lies past the square's edge, so only the board on the corner (1, 1) can light it.
    // At (1.4, 0) neither the square nor any corner's board reaches.
    EXPECT_TRUE(Near(At(1.2f, 1.2f, -4), WHITE)) << "the corner's billboard";
    EXPECT_TRUE(Near(At(1.4f, 0, -4), BLACK));
    // Four corners with four vertices each.
    EXPECT_EQ(pBoards->GetVertices().size(), 16u);
}

TEST_F(TsgEffectsDrawGL, SpikesStandOnTheVerticesAndGiveTheArraysBack)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f, 1.0f);
    TsgSmartPointer<TsgEffectState> spModel = spSquare->GetFirstEffect();
    spSquare->DetachEffect(spModel.Get());
    auto* pSpikes = new TsgEffectSpikes;
    pSpikes->m_fASizeX = pSpikes->m_fASizeY = 0.5f;
    spSquare->AttachEffect(pSpikes);
    // The Model effect is put back behind the spikes, so the white centre shows that the square's
    // own arrays were in place again for it.
    spSquare->AttachEffect(spModel.Get());
    spRoot->AttachChild(spSquare.Get());
    Frame(spRoot.Get());
    EXPECT_TRUE(Near(At(0, 0, -4), WHITE));
    // Quad A lies in the square's plane around each corner, facing the camera.
    EXPECT_TRUE(Near(At(1.2f, 1.2f, -4), WHITE));
    EXPECT_TRUE(Near(At(1.4f, 0, -4), BLACK));
}

TEST_F(TsgEffectsDrawGL, StreamFlaresTakeTheMaterialColour)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    auto spMesh = Points({{0, 0, 0}}, -4);
    spMesh->SetRenderState(Diffuse({1, 0, 0}));
    auto* pStream = new TsgEffectStream;
    // One thread with one flare at speed 0 leaves a single square whose place can be worked out by
    // hand.
    pStream->m_iThreads = 1;
    pStream->m_iFlares = 1;
    pStream->m_fRadius = 0.0f;
    pStream->m_fLength = 0.01f;
    pStream->m_fSpeed = 0.0f;
    pStream->m_fSizeX = pStream->m_fSizeY = 1.0f;
    spMesh->AttachEffect(pStream);
    spRoot->AttachChild(spMesh.Get());
    Frame(spRoot.Get());
    // At time 0 the flare sits at (sin ph, cos 0, ph) with ph below 0.01.
    EXPECT_TRUE(Near(At(0, 1, -4), {255, 0, 0}));
    // The flare's centre is at y = 1, which is 1.5 above this point and out of reach for a size of
    // 1.
    EXPECT_TRUE(Near(At(0, -0.5f, -4), BLACK));
}

TEST_F(TsgEffectsDrawGL, TextureTransformerShiftsTheTextureForItsDrawOnly)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f, 1.0f);
    TsgSmartPointer<TsgEffectState> spModel = spSquare->GetFirstEffect();
    // The Model effect is not attached again in this test, so the square's pixels come from the
    // transformer's own draw.
    spSquare->DetachEffect(spModel.Get());
    auto* pTransformer = new TsgEffectTexTransformer;
    pTransformer->m_fTranslateX = 0.5f;
    spSquare->AttachEffect(pTransformer);
    auto* pTexture = new TsgTexture;
    pTexture->m_iApplyMode = TsgTexture::REPLACE;
    // Wrapping is needed for the shift: the left half reads s from 0.5 to 1, and the right half
    // reads 1 to 1.5, which wraps to 0 to 0.5. Nearest filtering keeps the texel colours unmixed.
    pTexture->m_iUvMode = TsgTexture::WRAP_S_WRAP_T;
    pTexture->m_iFilter = TsgTexture::FILTER_NEAREST;
    pTexture->SetImage(new TsgImage("texels.png"));
    auto* pTextures = new TsgTextureState;
    pTextures->SetTexture(0, pTexture);
    spSquare->SetRenderState(pTextures);
    Expose(pTexture->GetImage());
    spRoot->AttachChild(spSquare.Get());
    Frame(spRoot.Get());
    // Bottom row red, green: shifted by half, the left shows green.
    EXPECT_TRUE(Near(At(-0.5f, -0.5f, -4), {0, 255, 0}));
    EXPECT_TRUE(Near(At(0.5f, -0.5f, -4), {255, 0, 0}));
    EXPECT_TRUE(Near(At(-0.5f, 0.5f, -4), WHITE));
    EXPECT_GE(pTransformer->GetUnitCount(), 1);
    EXPECT_LE(pTransformer->GetUnitCount(), 8);
    GLfloat afTexture[16] = {};
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, afTexture);
    glMatrixMode(GL_MODELVIEW);
    // Element 12 is the x translation of a column-major matrix, where a leftover shift of 0.5
    // would show.
    EXPECT_EQ(afTexture[12], 0.0f) << "the texture matrix is the identity again";
}

TEST_F(TsgEffectsDrawGL, DisplacementBoxesAreGreyWithoutAnImage)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    auto spMesh = Points({{0, 0, 0}}, -12);
    auto* pBoxes = new TsgEffectTexDisplacement;
    // Two cells each way over a size of 2 cover -1 to 1 around the mesh, so the probe at 0.5 is
    // the middle of a cell and the one at 1.5 is outside.
    pBoxes->m_iCellsX = pBoxes->m_iCellsY = 2;
    pBoxes->m_fWidth = pBoxes->m_fHeight = 2.0f;
    spMesh->AttachEffect(pBoxes);
    spRoot->AttachChild(spMesh.Get());
    // Texturing is already on when the frame starts, and the boxes must still come out in plain
    // grey.
    glEnable(GL_TEXTURE_2D);
    Frame(spRoot.Get());
    // Tops at 128/255 x 10 above the mesh, that is at depth 12 - 5.02.
    EXPECT_TRUE(Near(At(0.5f, 0.5f, -6.98f), {128, 128, 128}));
    EXPECT_TRUE(Near(At(1.5f, 0, -6.98f), BLACK));
}

TEST_F(TsgEffectsDrawGL, CurveLinesTakeTheMaterialColour)
{
    // Both curve effects go through the same check, each in a scene of its own.
    for (const bool bMorph : {false, true}) {
        SCOPED_TRACE(bMorph ? "morph" : "field");
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        auto spMesh = Points({{0, 0, 0}}, -4);
        spMesh->SetRenderState(Diffuse({0, 1, 0}));
        if (bMorph) {
            auto* p = new TsgEffectTCBCurveMorph;
            p->m_fRangeX = p->m_fRangeY = p->m_fRangeZ = 2.0f;
            p->m_fLineWidth = 3.0f;
            p->m_fMorph = 2.5f;
            spMesh->AttachEffect(p);
        } else {
            auto* p = new TsgEffectTCBCurveField;
            p->m_fRangeX = p->m_fRangeY = p->m_fRangeZ = 2.0f;
            p->m_fLineWidth = 3.0f;
            spMesh->AttachEffect(p);
        }
        spRoot->AttachChild(spMesh.Get());
        Frame(spRoot.Get());
        // Four bytes per pixel, in the order red, green, blue, alpha. The scan below steps by 4
        // for that reason.
        std::vector<unsigned char> aPixels(SIZE * SIZE * 4);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, aPixels.data());
        int iGreen = 0, iOther = 0;
        for (std::size_t i = 0; i < aPixels.size(); i += 4) {
            // Sorts the pixels into green, other and background. A half-bright green such as (0,
            // 120, 0) counts as other, so the lines must come out in the full material colour, and
            // a sum of up to 30 passes as background.
            if (aPixels[i + 1] > 200 && aPixels[i] < 30 && aPixels[i + 2] < 30) {
                ++iGreen;
            } else if (aPixels[i] + aPixels[i + 1] + aPixels[i + 2] > 30) {
                ++iOther;
            }
        }
        // The exact course of the lines is not checked, only that enough pixels are lit.
        EXPECT_GT(iGreen, bMorph ? 20 : 100);
        EXPECT_EQ(iOther, 0);
    }
}

TEST_F(TsgEffectsDrawGL, TrailFollowsThePastPlacesInItsColour)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    auto spMesh = Points({{0, 0, 0}}, -4);
    auto* pTrail = new TsgEffectBillboardWithTrail;
    pTrail->m_fSizeX = pTrail->m_fSizeY = 0.25f;
    pTrail->m_kColor = {1, 1, 0};
    pTrail->m_fLineWidth = 3.0f;
    pTrail->m_iDisplacementKind = 0;
    spMesh->AttachEffect(pTrail);
    // The controller sits on the parent, so the mesh's earlier places can be found only by
    // updating the nodes above it for past times.
    spParent->AttachController(new TsgGLSlideController);
    spParent->AttachChild(spMesh.Get());
    spRoot->AttachChild(spParent.Get());
    Frame(spRoot.Get());
    // At time 0 the square is at the origin; a second ago it was at x = -1.
    EXPECT_TRUE(Near(At(0, 0, -4), WHITE)) << "the square in its own colour";
    // The trail loses strength with age, so this pixel gets a tolerance of 30.
    EXPECT_TRUE(Near(At(-0.5f, 0, -4), {255, 255, 0}, 30)) << "the trail, fading";
    EXPECT_TRUE(Near(At(0.5f, 0, -4), BLACK));
    // Above the trail, which is only a thin line along y = 0.
    EXPECT_TRUE(Near(At(-0.5f, 0.3f, -4), BLACK));
    // Working out the trail moves the parent to past times. Without the return to the frame's time
    // the mesh would stay at a negative x.
    EXPECT_FLOAT_EQ(spMesh->GetWorldTranslate().x, 0.0f) << "back at the frame's time";
}

}  // namespace

namespace {

TEST_F(TsgEffectsDrawGL, TextureTransformerGivesEveryUnitItsTexturingAndMatrixBack)
{
    GLint iUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &iUnits);
    // The loops below use units 0 to 3.
    if (iUnits < 4) {
        GTEST_SKIP() << "fewer than four texture units";
    }
    auto spMesh = Points({{0, 0, 0}}, -4);
    auto* pTransformer = new TsgEffectTexTransformer;
    pTransformer->m_iTransformedUnit = 2;
    pTransformer->m_iTexturedUnit = 2;
    pTransformer->m_fTranslateX = 0.25f;
    spMesh->AttachEffect(pTransformer);
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        // Units 0 and 2 get texturing on, 1 and 3 off. A draw that simply left all units on, or
        // all off, would fail on two of them.
        if (i % 2 == 0) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    // Called directly and not through Frame, so the unit states set above reach the effect without
    // a scene draw changing them first.
    ASSERT_TRUE(pTransformer->drawEffect(m_spRenderer.Get()));
    // One pop too many raises GL_STACK_UNDERFLOW here. A missing pop would instead leave the shift
    // of 0.25 for the matrix check in the loop.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "pushes and pops match";
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, i % 2 == 0) << i;
        GLfloat afTexture[16] = {};
        // The texture matrix belongs to the active unit, so each unit has to be selected before it
        // is read.
        glGetFloatv(GL_TEXTURE_MATRIX, afTexture);
        EXPECT_EQ(afTexture[12], 0.0f) << i;
    }
    glActiveTexture(GL_TEXTURE0);
    GLint iUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &iUnit);
    EXPECT_EQ(iUnit, GL_TEXTURE0);
    GLint iMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &iMode);
    EXPECT_EQ(iMode, GL_MODELVIEW);
}

}  // namespace

namespace {

TEST_F(TsgEffectsDrawGL, DisplacementBoxesTakeTheFirstTexturesPixels)
{
    // 2 x 2 pixels, 4 bytes each: red and blue raised, green and white flat.
    FakePicture picture(ClassIdC(0x66600003, 1), 2, 2, 32);
    // The fourth byte of each pixel sets the height: 255 for red and blue, 0 for green and white.
    const unsigned char aPixels[16] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0};
    std::copy(std::begin(aPixels), std::end(aPixels), picture.m_aPixels);
    // The file and the picture live outside the loop because each pass hands out pointers to them.
    FileHandleC file;
    file.set_name("relief.png");
    file.set_importable(&picture);
    for (const bool bKey : {false, true}) {
        SCOPED_TRACE(bKey ? "green keyed out" : "all cells");
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        auto spMesh = Points({{0, 0, 0}}, -12);
        auto* pTexture = new TsgTexture;
        pTexture->SetImage(new TsgImage("relief.png"));
        auto* pTextures = new TsgTextureState;
        pTextures->SetTexture(0, pTexture);
        spMesh->SetRenderState(pTextures);
        FileParameterC* pParam = FileParameterC::create(nullptr, "Image", SuperClassIdC(0), ClassIdC(0, 0), 0, 8, true);
        pParam->set_value(0, &file);
        // Each pass makes a new TsgImage, so the parameter is exposed again under that image's id.
        m_params.add_exposed_param(pTexture->GetImage()->GetId(), 0, 1, pParam, true);
        auto* pBoxes = new TsgEffectTexDisplacement;
        pBoxes->m_iCellsX = pBoxes->m_iCellsY = 2;
        pBoxes->m_fWidth = pBoxes->m_fHeight = 2.0f;
        // A fourth byte of 255 gives 255/255 x 2 = 2 above the mesh, so raised tops lie at depth
        // 12 - 2 = 10, and those with 0 stay at 12.
        pBoxes->m_fHeightScale = 2.0f;
        pBoxes->m_bKeyEnabled = bKey;
        // Equal to the second pixel's colour, so with the key on that cell is left out and the
        // background shows.
        pBoxes->m_kKeyColor = {0, 1, 0};
        spMesh->AttachEffect(pBoxes);
        spRoot->AttachChild(spMesh.Get());
        Frame(spRoot.Get());
        // Stops the test if the picture was not found, since the colours below would then mean
        // nothing.
        ASSERT_EQ(pBoxes->FindImage().m_iWidth, 2);
        // The pixels fill the cells from the lower left, row by row: red and green below, blue and
        // white above. Each probe uses the depth of its own cell's top, or perspective would move
        // it off the cell's middle.
        EXPECT_TRUE(Near(At(-0.5f, -0.5f, -10), {255, 0, 0}));
        EXPECT_TRUE(Near(At(0.5f, -0.5f, -12), bKey ? BLACK : std::array<int, 3>{0, 255, 0}));
        EXPECT_TRUE(Near(At(-0.5f, 0.5f, -10), {0, 0, 255}));
        EXPECT_TRUE(Near(At(0.5f, 0.5f, -12), WHITE));
    }
}

}  // namespace
