// Meshes drawn through the OpenGL renderer from scenes the engine saved and
// loaded back: pixels read back against the expected colours, and the
// client-array state each draw leaves.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "mesh_scene_fixture.h"
#include "platform/debug_output.h"

namespace {

// Six faces of side 2 around the origin, each (normal, u, v) with u x v the
// normal, corners counter-clockwise seen from outside, texture (0, 0) at the
// face's (-u, -v) corner.
TsgSmartPointer<TsgTriMesh> Cube()
{
    struct Face {
        TsgVector3f n, u, v;
    };
    // The order matters to the tests: face 0 looks along +z and holds triangles 0 and 1, face 1
    // looks along -z and holds 2 and 3, and face 3 looks along -x. A reordered row would break the
    // face and triangle numbers they use.
    const Face aFaces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    // Four vertices per face instead of eight shared corners, because each face needs its own
    // normal and texture coordinates at a corner. That makes 6 * 4 = 24 vertices and 6 * 2 * 3 =
    // 36 indices.
    auto* pVertices = new TsgSmartVector3fDataContainer(24);
    auto* pNormals = new TsgSmartVector3fDataContainer(24);
    auto* pCoords = new TsgSmartVector2fDataContainer(24);
    auto* pIndices = new TsgSmartIntDataContainer(36);
    // Read together, the two tables walk a face's corners as (-1, -1), (1, -1), (1, 1), (-1, 1),
    // which is counter-clockwise when u points right and v up.
    const float afA[4] = {-1, 1, 1, -1};
    const float afB[4] = {-1, -1, 1, 1};
    for (int f = 0; f < 6; ++f) {
        const Face& face = aFaces[f];
        for (int k = 0; k < 4; ++k) {
            const int i = 4 * f + k;
            // The normal doubles as the face's centre, one unit from the origin. Corner 2 of face
            // 0 is (0, 0, 1) + (1, 0, 0) + (0, 1, 0) = (1, 1, 1).
            pVertices->GetArray()[i] = face.n + face.u * afA[k] + face.v * afB[k];
            pNormals->GetArray()[i] = face.n;
            pCoords->GetArray()[i] = TsgVector2f((afA[k] + 1) / 2, (afB[k] + 1) / 2);
        }
        // The diagonal runs from corner 0 to corner 2, so triangle 2f is the lower right half of
        // face f and triangle 2f + 1 the upper left. Face 1 fills index entries 6 to 11 with
        // vertices 4 to 7.
        const int aiCorner[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            pIndices->GetArray()[6 * f + k] = 4 * f + aiCorner[k];
        }
    }
    TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(24, pVertices, pNormals, nullptr, pCoords, 12, pIndices,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    spMesh->AttachEffect(new TsgEffectModel);
    return spMesh;
}

// Everything but the diffuse colour is black, so a lit pixel is the diffuse colour times the light
// times the cosine at the surface, and an unlit one is exactly black. The expected colours in the
// tests depend on that.
TsgMaterialState* Material(const TsgColorRGB& kDiffuse, float fAlpha = 1.0f)
{
    auto* p = new TsgMaterialState;
    p->SetEmissive({0, 0, 0});
    p->SetAmbient({0, 0, 0});
    p->SetSpecular({0, 0, 0});
    p->SetDiffuse(kDiffuse);
    p->SetAlpha(fAlpha);
    return p;
}

// One white directional light shining along the direction.
TsgLightState* Light(const TsgVector3f& vDirection)
{
    // Only the diffuse part is lit, at full intensity. A surface facing the light squarely shows
    // its full material colour, and one turned away shows black.
    auto* pLight = new TsgDirectionalLight;
    pLight->SetDirection(vDirection);
    pLight->SetDiffuse({1, 1, 1});
    pLight->SetAmbient({0, 0, 0});
    pLight->SetSpecular({0, 0, 0});
    pLight->SetIntensity(1.0f);
    pLight->SetOn(true);
    auto* pState = new TsgLightState;
    pState->AttachLight(pLight);
    return pState;
}

// Write and compare function stay the same in both cases, so a picture with the test on differs
// from one with it off only through the enable flag.
TsgZBufferState* DepthTest(bool bOn)
{
    auto* p = new TsgZBufferState;
    p->SetEnabled(bOn);
    p->SetWrite(true);
    p->SetCompareFunction(3);  // LEQUAL
    return p;
}

// Nearest filtering keeps texels unmixed and modulation multiplies them by the lighting, so an
// expected pixel is simply texel times light. The image is given by name alone: a test has to
// Expose it before the draw, or the unit is switched off and the mesh appears untextured.
TsgTextureState* Textured(const char* sImage)
{
    auto* pTexture = new TsgTexture;
    pTexture->m_iApplyMode = TsgTexture::MODULATE;
    pTexture->m_iFilter = TsgTexture::FILTER_NEAREST;
    pTexture->SetImage(new TsgImage(sImage));
    auto* pState = new TsgTextureState;
    pState->SetTexture(0, pTexture);
    return pState;
}

class TsgOpenGLMeshDrawGL : public MeshSceneGL {
protected:
    // Window pixel of a world point (the modelview is the identity).
    static std::array<int, 2> Project(const TsgVector3f& p)
    {
        // Dividing by the distance -z projects onto the plane at distance 1, where the view
        // reaches 0.5 to each side. The point must have a negative z. For (0.5, -0.5, -5) this
        // gives 0.2 and -0.2, hence pixels at 0.6 * SIZE and 0.4 * SIZE counted from the lower
        // left.
        const float fX = (p.x / -p.z) / 0.5f;
        const float fY = (p.y / -p.z) / 0.5f;
        return {static_cast<int>((fX * 0.5f + 0.5f) * SIZE), static_cast<int>((fY * 0.5f + 0.5f) * SIZE)};
    }
};

TEST_F(TsgOpenGLMeshDrawGL, LitTexturedCubeFromASavedScene)
{
    // The square root of one half gives {-s, 0, -s} unit length, so the dot product with a unit
    // normal is the cosine without further scaling.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* m_sName;
        TsgVector3f m_vLightDirection;
    };
    // Straight onto the face turned right, then straight down the view.
    const Case aCases[] = {{"onto the right face", {-s, 0, -s}}, {"down the view", {0, 0, -1}}};
    // Indexed [b][a], with b going up along v and a going right along u: red is the lower left
    // texel, green the lower right, blue the upper left and white the upper right.
    const std::array<int, 3> aTexels[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spCube = Cube();
        spCube->SetLocalTranslate({0, 0, -6});
        TsgQuaternionf q;
        q.FromAxisAngle(0.5f, {0, 1, 0});
        spCube->SetLocalRotate(q);
        spRoot->AttachChild(spCube.Get());
        spRoot->SetRenderState(Material({1, 1, 1}));
        spRoot->SetRenderState(Light(c.m_vLightDirection));
        spRoot->SetRenderState(DepthTest(true));
        spRoot->SetRenderState(Textured("cube_texels.png"));
        spCube = nullptr;
        TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
        // The original scene is let go before the draw, so the picture can come only from the
        // loaded copy.
        spRoot = nullptr;
        ASSERT_TRUE(spLoaded);
        auto* pCube = TsgObject::CastTo<TsgTriMesh>(spLoaded->GetChild(0).Get());
        ASSERT_NE(pCube, nullptr);
        auto* pTextures = TsgObject::CastTo<TsgTextureState>(spLoaded->GetRenderState(TsgRenderState::TEXTURE).Get());
        ASSERT_NE(pTextures, nullptr);
        ASSERT_NE(pTextures->GetTexture(0)->GetImage(), nullptr);
        // The loaded image is a new object, so it is the one to expose, not the image the scene
        // was built with.
        Expose(pTextures->GetTexture(0)->GetImage());

        DrawFrame(spLoaded.Get());
        // Taken from the loaded cube after its frame, so the expected pixels use the transform
        // that was drawn.
        const TsgMatrix4f& mWorld = pCube->GetOffsetWorldMatrix();
        // The light's direction points away from its source, while the cosine needs the vector
        // towards it.
        const TsgVector3f vL = c.m_vLightDirection * -1.0f;
        // Faces +z and -x look at the camera after the turn.
        for (int iFace : {0, 3}) {
            // These normals and the u vectors below repeat rows 0 and 3 of the table in Cube() and
            // must stay equal to them. Turned by 0.5 about y, the +z normal becomes about (0.48,
            // 0, 0.88) and the -x normal about (-0.88, 0, 0.48), so both have a part towards the
            // camera.
            const TsgVector3f aN[2] = {{0, 0, 1}, {-1, 0, 0}};
            const TsgVector3f aU[2] = {{1, 0, 0}, {0, 0, 1}};
            const TsgVector3f n = aN[iFace == 0 ? 0 : 1];
            const TsgVector3f u = aU[iFace == 0 ? 0 : 1];
            const TsgVector3f v(0, 1, 0);
            // Subtracting the transformed origin removes the translation and leaves the turned
            // normal, still of unit length because the cube is not scaled.
            const TsgVector3f nWorld = mWorld.TransformPoint(n) - mWorld.TransformPoint({0, 0, 0});
            // Down the view the cosines are about 0.88 and 0.48, so a full channel becomes 224 on
            // face 0 and 122 on face 3. With the light onto the right face, face 0 gets about
            // 0.96, while face 3 gets a negative value that is held to 0 and stays black.
            const float fLit = std::max(0.0f, nWorld.Dot(vL));
            for (int b = 0; b < 2; ++b) {
                for (int a = 0; a < 2; ++a) {
                    // Half a unit from the face's centre is the middle of one of the four texels,
                    // as far as possible from the edges where a small shift would pick another
                    // colour.
                    const TsgVector3f p = mWorld.TransformPoint(n + u * (a ? 0.5f : -0.5f) + v * (b ? 0.5f : -0.5f));
                    const std::array<int, 2> xy = Project(p);
                    std::array<int, 3> aWant;
                    for (int k = 0; k < 3; ++k) {
                        aWant[k] = static_cast<int>(std::lround(aTexels[b][a][k] * fLit));
                    }
                    EXPECT_TRUE(Near(Pixel(xy[0], xy[1]), aWant))
                        << "face " << iFace << " texel (" << a << ", " << b << ") at " << xy[0] << ", " << xy[1];
                }
            }
        }
        EXPECT_TRUE(Near(Pixel(2, 2), {0, 0, 0})) << "the background stays";
        // At least one bind was asked of the host's picture, so the colours did come through the
        // exposed image.
        EXPECT_GT(m_picture.m_iBinds, 0);
    }
}

// The cube facing the camera, its front face at z = -5 made of triangles 0
// (lower right) and 1 (upper left), its back face of 2 and 3, with one part
// of its data spoiled. Each row is drawn through the real renderer and
// picked along the rays through the two front triangles: a front triangle
// shows its pixels exactly when it is drawn, and a pick hits only drawn
// triangles, the front one exactly when its pixels show. A mesh with no
// triangle left says so once in the debug output, however many frames.
TEST_F(TsgOpenGLMeshDrawGL, BadIndicesCostOnlyTheirTrianglesInTheDrawAndThePick)
{
    using Spoil = std::function<void(TsgTriMesh*)>;
    // The returned function captures the entry and the value by copy, since it runs only after
    // this call has ended.
    const auto setIndex = [](std::size_t i, std::int32_t iValue) {
        return [=](TsgTriMesh* p) { p->GetIndexContainer()->GetArray()[i] = iValue; };
    };
    struct Case {
        const char* m_sName;
        Spoil m_spoil;
        // The number of triangles that survive out of twelve. The two flags below tell whether
        // front triangles 0 and 1 are among them.
        std::size_t m_uDrawn;
        bool m_bLowerRight, m_bUpperLeft;
    };
    const Case aCases[] = {
        {"whole", [](TsgTriMesh*) {}, 12, true, true},
        {"indices past the vertices in triangles 0 and 3",
         [&](TsgTriMesh* p) {
             // Vertices run from 0 to 23, so 24 is the first index past them. Entry 1 belongs to
             // triangle 1 / 3 = 0 and entry 10 to triangle 10 / 3 = 3, which leaves 10 of 12.
             setIndex(1, 24)(p);
             setIndex(10, 1000)(p);
         },
         10, false, true},
        {"a negative index in triangle 1", setIndex(4, -1), 11, true, false},
        {"35 indices: 11 whole triangles",
         [](TsgTriMesh* p) { p->GetIndexContainer()->GetArray().resize(35); }, 11, true, true},
        {"a vertex quantity of 4: the front face alone",
         [](TsgTriMesh* p) {
             // The containers and the triangle count of 12 stay as they were; only the vertex
             // quantity shrinks. Indices 0 to 3 remain usable, and those are the two triangles of
             // face 0.
             p->SetData(4, p->GetVertexContainer(), p->GetNormalContainer(), nullptr, p->GetTextureContainer(0), 12,
                        p->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
         },
         2, true, true},
        {"positions for triangle 0 alone",
         [](TsgTriMesh* p) { p->GetVertexContainer()->GetArray().resize(3); }, 1, true, false},
        {"every index past the vertices",
         [](TsgTriMesh* p) {
             // Shifting 0 to 23 up by 24 gives 24 to 47, so not one triangle keeps a usable index.
             for (std::int32_t& i : p->GetIndexContainer()->GetArray()) {
                 i += 24;
             }
         },
         0, false, false},
    };
    std::vector<std::string> aDebug;
    // The lambda captures nothing and reaches the list through the user pointer. That list is
    // local to the test, so the hook has to be taken out again before the test returns.
    dusk_set_debug_output_hook(
        [](const char* sText, void* pUser) { static_cast<std::vector<std::string>*>(pUser)->push_back(sText); },
        &aDebug);
    // The front face lies at z = -6 + 1 = -5, and the two points sit on opposite sides of its
    // diagonal: the first in triangle 0, the second in triangle 1.
    const TsgVector3f aPoints[2] = {{0.5f, -0.5f, -5.0f}, {-0.5f, 0.5f, -5.0f}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        aDebug.clear();
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spCube = Cube();
        // The debug line is recognised by this name further down.
        spCube->SetName("Cube");
        spCube->SetLocalTranslate({0, 0, -6});
        // The data is spoiled before the first draw, so no frame has seen the cube whole.
        c.m_spoil(spCube.Get());
        spRoot->AttachChild(spCube.Get());
        spRoot->SetRenderState(Material({1, 1, 1}));
        spRoot->SetRenderState(Light({0, 0, -1}));
        spRoot->SetRenderState(DepthTest(true));
        // Several frames, so that a message repeated on every draw would be counted more than
        // once.
        for (int iFrame = 0; iFrame < 3; ++iFrame) {
            DrawFrame(spRoot.Get());
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const TsgTriMesh::DrawnTriangles& drawn = spCube->GetDrawnTriangles();
        EXPECT_EQ(drawn.GetCount(), c.m_uDrawn);
        const bool abWant[2] = {c.m_bLowerRight, c.m_bUpperLeft};
        for (int k = 0; k < 2; ++k) {
            const std::array<int, 2> xy = Project(aPoints[k]);
            const std::array<int, 3> aPixel = Pixel(xy[0], xy[1]);
            // A front triangle faces the light and is white. If it is missing, the ray can meet
            // only faces turned away from or edge-on to the light, which are black like the
            // background, so one channel is enough to tell.
            EXPECT_EQ(aPixel[0] > 128, abWant[k]) << "front triangle " << k << ": (" << aPixel[0] << ", "
                                                  << aPixel[1] << ", " << aPixel[2] << ")";
            TsgSpatial::PickArray aPicks;
            spCube->Pick({0, 0, 0}, aPoints[k] / aPoints[k].Length(), aPicks);
            bool bFront = false;
            for (const auto& pPick : aPicks) {
                const std::int32_t t = static_cast<TsgTriMesh::PickRecord*>(pPick.get())->m_iTriangle;
                const auto& aKept = drawn.GetTriangles();
                // For a whole mesh the list of kept triangles is not consulted; otherwise the
                // picked number has to be in it.
                EXPECT_TRUE(drawn.IsWhole() || std::find(aKept.begin(), aKept.end(), t) != aKept.end())
                    << "picked triangle " << t << " is not drawn";
                // The ray also passes through faces behind the front one, so a hit alone proves
                // nothing. Front triangles carry the numbers 0 and 1, the same as k.
                bFront = bFront || t == k;
            }
            EXPECT_EQ(bFront, abWant[k]) << "the pick through front triangle " << k;
        }
        // The list is emptied for each row, so this counts the lines of three frames: exactly one
        // when nothing is left to draw, none as long as a single triangle remains.
        const auto uSaid = static_cast<std::size_t>(std::count_if(aDebug.begin(), aDebug.end(), [](const std::string& s) {
            return s.find("TsgTriMesh \"Cube\"") != std::string::npos && s.find("draws nothing") != std::string::npos;
        }));
        EXPECT_EQ(uSaid, c.m_uDrawn == 0 ? 1u : 0u) << "debug lines said of the cube";
    }
    // Removes the hook while the list it writes to still exists.
    dusk_set_debug_output_hook(nullptr, nullptr);
}

// Two children over each other: a near red square and a far green one
// drawn after it, each with its own material.
TsgSmartPointer<TsgNode> NearAndFar(TsgRenderState* pExtra, TsgRenderState* pExtraNear = nullptr)
{
    // The near square is attached first and so drawn first. Without a depth test the far one
    // paints over it; with the test it fails behind the near one.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spNear = Square(-3.0f, 1.0f);
    spNear->SetRenderState(Material({1, 0, 0}));
    if (pExtraNear != nullptr) {
        spNear->SetRenderState(pExtraNear);
    }
    TsgSmartPointer<TsgTriMesh> spFar = Square(-5.0f, 4.0f);
    spFar->SetRenderState(Material({0, 1, 0}));
    spRoot->AttachChild(spNear.Get());
    spRoot->AttachChild(spFar.Get());
    spRoot->SetRenderState(Light({0, 0, -1}));
    if (pExtra != nullptr) {
        spRoot->SetRenderState(pExtra);
    }
    return spRoot;
}

TEST_F(TsgOpenGLMeshDrawGL, CullZBufferBlendingAndFogEachChangeThePicture)
{
    // The fog is complete at distance 1 and the squares stand at 3 and 5, so the centre shows pure
    // fog colour whatever the material.
    auto* pFog = new TsgFogState;
    pFog->SetEnabled(true);
    pFog->SetStart(0.0f);
    pFog->SetEnd(1.0f);
    pFog->SetColor({0, 0, 1});
    pFog->SetDensityFunction(0);
    // With the near square's alpha of 0.5, red contributes 0.5 * 255 and the green behind it (1 -
    // 0.5) * 255. Both come to 127.5, which is why the comparison below allows some rounding.
    auto* pBlend = new TsgBlendingState;
    pBlend->SetEnabled(true);
    pBlend->SetSrcFactor(6);  // SRC_ALPHA
    pBlend->SetDstFactor(7);  // ONE_MINUS_SRC_ALPHA
    auto* pCull = new TsgCullState;
    pCull->SetEnabled(true);
    pCull->SetCullFace(1);  // BACK
    // The smart pointers hold the states for the length of the loop, beyond the life of each scene
    // built from them.
    struct Case {
        const char* m_sName;
        TsgSmartPointer<TsgRenderState> m_spExtra;
        TsgSmartPointer<TsgRenderState> m_spExtraNear;
        std::array<int, 3> m_aCentre;
    };
    const Case aCases[] = {
        {"no depth test: the far square drawn last covers", DepthTest(false), nullptr, {0, 255, 0}},
        {"depth test: the near square stays", DepthTest(true), nullptr, {255, 0, 0}},
        {"fog to blue beyond 1", DepthTest(true), pFog, {0, 0, 255}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        TsgSmartPointer<TsgNode> spRoot = NearAndFar(c.m_spExtra.Get(), c.m_spExtraNear.Get());
        TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
        ASSERT_TRUE(spLoaded);
        DrawFrame(spLoaded.Get());
        EXPECT_TRUE(Near(Pixel(32, 32), c.m_aCentre));
    }

    // Blending: the far square first, the half-transparent red one over it.
    {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spFar = Square(-5.0f, 4.0f);
        spFar->SetRenderState(Material({0, 1, 0}));
        TsgSmartPointer<TsgTriMesh> spNear = Square(-3.0f, 1.0f);
        spNear->SetRenderState(Material({1, 0, 0}, 0.5f));
        spNear->SetRenderState(pBlend);
        spRoot->AttachChild(spFar.Get());
        spRoot->AttachChild(spNear.Get());
        spRoot->SetRenderState(Light({0, 0, -1}));
        // The depth test is on here as well: the near square passes it because it is closer, and
        // the blend needs the green already in place when red arrives.
        spRoot->SetRenderState(DepthTest(true));
        TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
        DrawFrame(spLoaded.Get());
        EXPECT_TRUE(Near(Pixel(32, 32), {128, 127, 0}, 8)) << "blended";
        EXPECT_TRUE(Near(Pixel(60, 60), {0, 255, 0})) << "the far square alone";
    }

    // Culling: a square wound the other way vanishes only with back faces
    // culled.
    for (bool bCull : {false, true}) {
        SCOPED_TRACE(bCull ? "culled" : "not culled");
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        // The last argument reverses the winding, so the camera sees the square's back face.
        TsgSmartPointer<TsgTriMesh> spBack = Square(-3.0f, 1.0f, true);
        spRoot->AttachChild(spBack.Get());
        spRoot->SetRenderState(Material({1, 1, 1}));
        spRoot->SetRenderState(Light({0, 0, -1}));
        if (bCull) {
            spRoot->SetRenderState(pCull);
        } else {
            spRoot->SetRenderState(new TsgCullState);  // the default culls
            TsgObject::CastTo<TsgCullState>(spRoot->GetRenderState(TsgRenderState::CULL).Get())->SetEnabled(false);
        }
        TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
        DrawFrame(spLoaded.Get());
        // The unculled run has to give white: it shows that the square is in view and lit, so
        // black in the other run can only come from culling.
        EXPECT_TRUE(Near(Pixel(32, 32), bCull ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 255, 255}));
    }
}

TEST_F(TsgOpenGLMeshDrawGL, MeshWithoutTextureAfterATexturedOneIsUntextured)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgNode> spTexturedGroup = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spTextured = Square(-4.0f, 0.8f);
    spTextured->SetLocalTranslate({-1.0f, 0, 0});
    spTexturedGroup->AttachChild(spTextured.Get());
    // The texture state sits on the left square's group, not on the root, so the right square
    // inherits none although it is drawn next.
    spTexturedGroup->SetRenderState(Textured("left_texels.png"));
    TsgSmartPointer<TsgTriMesh> spPlain = Square(-4.0f, 0.8f);
    spPlain->SetLocalTranslate({1.0f, 0, 0});
    spRoot->AttachChild(spTexturedGroup.Get());
    spRoot->AttachChild(spPlain.Get());
    spRoot->SetRenderState(Material({1, 1, 1}));
    spRoot->SetRenderState(Light({0, 0, -1}));
    TsgSmartPointer<TsgNode> spLoaded = TsgObject::CastTo<TsgNode>(SavedAndLoaded(spRoot.Get()).Get());
    ASSERT_TRUE(spLoaded);
    auto* pGroup = TsgObject::CastTo<TsgNode>(spLoaded->GetChild(0).Get());
    auto* pTextures = TsgObject::CastTo<TsgTextureState>(pGroup->GetRenderState(TsgRenderState::TEXTURE).Get());
    Expose(pTextures->GetTexture(0)->GetImage());
    DrawFrame(spLoaded.Get());
    // Left square: texel red at its lower left; right square: plain white.
    EXPECT_TRUE(Near(Pixel(8, 24), {255, 0, 0}));
    // This is the same spot in the right square as the red pixel in the left one, 32 pixels
    // further on. If texturing leaked from the previous mesh, it would be red too.
    EXPECT_TRUE(Near(Pixel(40, 24), {255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(48, 40), {255, 255, 255}));
}

TEST_F(TsgOpenGLMeshDrawGL, ImageThatDoesNotBindSwitchesItsUnitOff)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f, 1.0f);
    spRoot->AttachChild(spSquare.Get());
    spRoot->SetRenderState(Material({1, 1, 1}));
    spRoot->SetRenderState(Light({0, 0, -1}));
    // No test step exposes this image, so the bind during the draw cannot succeed.
    spRoot->SetRenderState(Textured("never_exposed.png"));
    // Texturing left on by an earlier draw.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    DrawFrame(spRoot.Get());
    // Full white is the plain lit material: the failed texture neither darkens the square nor
    // keeps it from being drawn.
    EXPECT_TRUE(Near(Pixel(24, 24), {255, 255, 255}));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

class TsgOpenGLMeshArraysGL : public MeshSceneGL {
protected:
    // The square with its unit-0 coordinates on unit 1 as well.
    static TsgSmartPointer<TsgTriMesh> SquareWithUnitOneCoordinates()
    {
        TsgSmartPointer<TsgTriMesh> spMesh = Square(-4.0f);
        TsgSmartVector2fDataContainer* pCoords = spMesh->GetTextureContainer(0);
        // The same container serves both units, so both sets hold four coordinates, enough for
        // every vertex.
        spMesh->SetData(4, spMesh->GetVertexContainer(), spMesh->GetNormalContainer(), nullptr, pCoords, 2,
                        spMesh->GetIndexContainer(), pCoords, nullptr, nullptr, nullptr, nullptr);
        return spMesh;
    }
    static bool ArrayOn(GLenum eArray, int iUnit = 0)
    {
        // The texture coordinate array has a separate switch for each client unit, so the unit is
        // selected first. It is set back to 0 because later GL calls of the tests count on that;
        // for the other arrays the unit makes no difference.
        glClientActiveTexture(GL_TEXTURE0 + iUnit);
        const bool b = glIsEnabled(eArray) != 0;
        glClientActiveTexture(GL_TEXTURE0);
        return b;
    }
    static std::array<float, 4> CurrentColor()
    {
        std::array<float, 4> a{};
        glGetFloatv(GL_CURRENT_COLOR, a.data());
        return a;
    }
};

TEST_F(TsgOpenGLMeshArraysGL, MissingOrShortContainersLeaveTheirArraysOff)
{
    // This mesh has every container filled. Drawing it first turns all the arrays on, so finding
    // them off after the next mesh proves that the draw switched them off.
    TsgSmartPointer<TsgTriMesh> spColoured = Square(-4.0f);
    auto* pColors = new TsgSmartColorRGBDataContainer(4);
    spColoured->SetData(4, spColoured->GetVertexContainer(), spColoured->GetNormalContainer(), pColors,
                        spColoured->GetTextureContainer(0), 2, spColoured->GetIndexContainer(), nullptr, nullptr,
                        nullptr, nullptr, nullptr);
    m_spRenderer->DrawTriMesh(spColoured.Get());
    EXPECT_TRUE(ArrayOn(GL_COLOR_ARRAY));
    EXPECT_TRUE(ArrayOn(GL_NORMAL_ARRAY));
    EXPECT_TRUE(ArrayOn(GL_TEXTURE_COORD_ARRAY));

    // A colour other than white, so that reading white after the draw shows the draw set it for a
    // mesh without colours.
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    // Normals short of the vertex count and no colours or coordinates.
    TsgSmartPointer<TsgTriMesh> spBare = Square(-4.0f);
    spBare->SetData(4, spBare->GetVertexContainer(), new TsgSmartVector3fDataContainer(2), nullptr, nullptr, 2,
                    spBare->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
    m_spRenderer->DrawTriMesh(spBare.Get());
    EXPECT_FALSE(ArrayOn(GL_COLOR_ARRAY));
    EXPECT_EQ(CurrentColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(ArrayOn(GL_NORMAL_ARRAY)) << "two normals for four vertices are not drawn from";
    EXPECT_FALSE(ArrayOn(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(ArrayOn(GL_VERTEX_ARRAY));
    // The draw has to leave client unit 0 selected and no array buffer bound. With a buffer bound,
    // later client pointers would be taken as offsets into it.
    EXPECT_EQ(integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);

    // Positions short of the count are drawn from for the vertices they
    // hold, the other arrays held to as many; none without positions.
    TsgSmartPointer<TsgTriMesh> spShort = Square(-4.0f);
    // Three positions lower the number of usable vertices from 4 to 3. Three normals then suffice,
    // whereas two normals against four positions did not.
    spShort->SetData(4, new TsgSmartVector3fDataContainer(3), new TsgSmartVector3fDataContainer(3), nullptr,
                     nullptr, 2, spShort->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
    m_spRenderer->DrawTriMesh(spShort.Get());
    EXPECT_TRUE(ArrayOn(GL_VERTEX_ARRAY));
    EXPECT_TRUE(ArrayOn(GL_NORMAL_ARRAY)) << "three normals for the three drawn vertices";
    // An empty position container, not a missing one: no vertex is usable, so even the vertex
    // array goes off.
    spShort->SetData(4, new TsgSmartVector3fDataContainer, nullptr, nullptr, nullptr, 2,
                     spShort->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
    m_spRenderer->DrawTriMesh(spShort.Get());
    EXPECT_FALSE(ArrayOn(GL_VERTEX_ARRAY));

    // Turns the arrays on once more, so that EndDrawing has something to switch off.
    m_spRenderer->DrawTriMesh(spColoured.Get());
    m_spRenderer->EndDrawing();
    for (GLenum e : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
        EXPECT_FALSE(ArrayOn(e)) << "after the frame, array " << e;
    }
}

TEST_F(TsgOpenGLMeshArraysGL, WithoutAHostContextNothingIsTouched)
{
    host_context_pop();
    // The fixture's flag has to follow the pop made here, since the context is no longer pushed.
    m_bPushed = false;
    TsgSmartPointer<TsgTriMesh> spMesh = Square(-4.0f);
    // The square has normals, so a draw that went ahead would turn this array on.
    glDisableClientState(GL_NORMAL_ARRAY);
    m_spRenderer->DrawTriMesh(spMesh.Get());
    EXPECT_FALSE(ArrayOn(GL_NORMAL_ARRAY));
}

TEST_F(TsgOpenGLMeshArraysGL, WorldMatricesReachTheContextAndSkinnedMeshesDrawWithIdentity)
{
    TsgSmartPointer<TsgTriMesh> spMesh = Square(0.0f);
    spMesh->SetLocalTranslate({1, 2, 3});
    // DrawTriMesh is called directly here, so the world transform has to be brought up to date by
    // hand from the local translation.
    spMesh->UpdateFromRoot(0.0f);
    m_spRenderer->DrawTriMesh(spMesh.Get());
    // In the engine's matrix the translation stands in column 3, read as (row, 3). In the copy for
    // GL it stands in elements 12 to 14, so y = 2 is element 13. The inverse holds the negated
    // values.
    EXPECT_EQ(m_context.m_mWorld(0, 3), 1.0f);
    EXPECT_EQ(m_context.m_mWorld(2, 3), 3.0f);
    EXPECT_EQ(m_context.m_afWorldGL[13], 2.0f) << "the transposed copy";
    EXPECT_NEAR(m_context.m_mWorldInverse(1, 3), -2.0f, 1e-6f);
    EXPECT_NEAR(m_context.m_afWorldInverseGL[14], -3.0f, 1e-6f);
    std::array<float, 16> aModelview{};
    glGetFloatv(GL_MODELVIEW_MATRIX, aModelview.data());
    // Element 12 is the x translation; it would be 1 if the mesh's matrix were still on the stack.
    EXPECT_EQ(aModelview[12], 0.0f) << "the modelview is popped";

    // The translation of (1, 2, 3) is still set on the mesh, yet both matrices must become the
    // identity: vertices already in world space would otherwise be moved twice.
    spMesh->SetWorldSpaceVertices(true);
    m_spRenderer->DrawTriMesh(spMesh.Get());
    const TsgMatrix4f mIdentity = TsgMatrix4f::Identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m_context.m_mWorld.m[i], mIdentity.m[i]);
        EXPECT_EQ(m_context.m_mWorldInverse.m[i], mIdentity.m[i]);
    }
}

TEST_F(TsgOpenGLMeshArraysGL, TextureCoordinateHintsAndReservedUnits)
{
    ASSERT_GE(m_spRenderer->GetTextureUnitCount(), 3);
    TsgSmartPointer<TsgTriMesh> spMesh = SquareWithUnitOneCoordinates();
    // The smallest useful vertex program: it passes the position through. The test looks only at
    // the array switches, not at the picture.
    const char* sProgram = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    struct Case {
        std::int32_t m_iHint1;
        bool m_bUnit1;
    };
    // A hint of -1 for unit 1 keeps its array off although the mesh has coordinates for it; a hint
    // of 0 lets them through. Unit 0 has hint 0 in both cases and stays on.
    for (const Case& c : {Case{-1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.m_iHint1);
        std::array<std::int32_t, 8> aiTex{};
        aiTex.fill(0);
        aiTex[1] = c.m_iHint1;
        TsgSmartPointer<TsgVertexShader> spShader = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
        spShader->SetProgram(0, sProgram, 9);
        spMesh->SetVertexShader(spShader.Get());
        // The shader has to be bound before the draw, because the draw follows the hints of the
        // bound shader. It is unbound after each case so that the loop further down runs without
        // hints.
        ASSERT_TRUE(m_spRenderer->BindVertexShader(spShader.Get()));
        m_spRenderer->DrawTriMesh(spMesh.Get());
        EXPECT_TRUE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 0));
        EXPECT_EQ(ArrayOn(GL_TEXTURE_COORD_ARRAY, 1), c.m_bUnit1);
        m_spRenderer->BindVertexShader(nullptr);
    }

    // Without coordinates for unit 2 its array is off, reserved or not: left
    // on it would still point at the previous mesh's (shorter) array. None
    // stays on after the frame either.
    for (bool bReserved : {false, true}) {
        SCOPED_TRACE(bReserved ? "reserved" : "free");
        if (bReserved) {
            ASSERT_EQ(m_spRenderer->ReserveTextureUnit(2), 2);
        }
        // Switches the array on by hand, as an earlier mesh might have left it.
        glClientActiveTexture(GL_TEXTURE2);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        m_spRenderer->DrawTriMesh(spMesh.Get());
        EXPECT_FALSE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 2));
        // Switched on again after the draw turned it off, so the check below tests EndDrawing by
        // itself.
        glClientActiveTexture(GL_TEXTURE2);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        m_spRenderer->EndDrawing();
        EXPECT_FALSE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 2)) << "after the frame";
    }
    m_spRenderer->FreeTextureUnit(2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A reserved unit after a small mesh that had coordinates on it: the large
// mesh without them must not draw through the small one's array.
TEST_F(TsgOpenGLMeshArraysGL, ReservedUnitNeverKeepsThePreviousMeshsCoordinates)
{
    ASSERT_GE(m_spRenderer->GetTextureUnitCount(), 2);
    TsgSmartPointer<TsgTriMesh> spSmall = SquareWithUnitOneCoordinates();
    // Far more vertices than the four coordinates of the small mesh, so drawing through its array
    // would read well past the end.
    constexpr int LARGE = 1000;
    auto* pVertices = new TsgSmartVector3fDataContainer(LARGE);
    auto* pIndices = new TsgSmartIntDataContainer(3 * (LARGE - 2));
    for (int i = 0; i < LARGE; ++i) {
        const float f = static_cast<float>(i) / LARGE;
        // The vertices zigzag: x climbs from -0.5 to just under 0.5 while y alternates between
        // -0.25 and 0.25.
        pVertices->GetArray()[static_cast<std::size_t>(i)] = TsgVector3f(f - 0.5f, (i % 2) * 0.5f - 0.25f, -4.0f);
    }
    for (int t = 0; t + 2 < LARGE; ++t) {
        for (int k = 0; k < 3; ++k) {
            // Triangle t takes vertices t, t + 1 and t + 2, like a strip written out. That gives
            // 998 triangles and 2994 indices, the last of them naming vertex 999.
            pIndices->GetArray()[static_cast<std::size_t>(3 * t + k)] = t + k;
        }
    }
    TsgSmartPointer<TsgTriMesh> spLarge = new TsgTriMesh(LARGE, pVertices, nullptr, nullptr, nullptr, LARGE - 2,
                                                         pIndices, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr);
    spLarge->AttachEffect(new TsgEffectModel);
    // Reserved before either draw. The small mesh still gets its own coordinates on the unit, so
    // it is missing coordinates, not the reservation, that turn the array off.
    ASSERT_EQ(m_spRenderer->ReserveTextureUnit(1), 1);
    m_spRenderer->DrawTriMesh(spSmall.Get());
    EXPECT_TRUE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 1)) << "the small mesh's own coordinates";
    m_spRenderer->DrawTriMesh(spLarge.Get());
    EXPECT_FALSE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 1)) << "off for the mesh without them";
    m_spRenderer->FreeTextureUnit(1);
    m_spRenderer->EndDrawing();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The bump-map node's side of the mesh draw, as the multi-pass code plugs
// it in.
class BumpHookRenderer : public TsgKiroOGLRenderer {
public:
    BumpHookRenderer() : TsgKiroOGLRenderer(64, 64) {}
    // Records the pair it was called with and returns null, so the test can count the calls
    // without computing any light vectors.
    const float* computeLightVectors(TsgBumpMap* pBumpMap, TsgTriMesh* pMesh) override
    {
        m_aLightVectorCalls.push_back({pBumpMap, pMesh});
        return nullptr;
    }
    TsgTextureState* GetBumpMapTextureState(TsgBumpMap*) override { return m_spBumpTextures.Get(); }
    void ApplyTextureState(TsgTextureState* pState) override
    {
        // Notes the state and then passes it on to the real renderer, so the draw still has its
        // usual effect on GL.
        m_aApplied.push_back(pState);
        TsgKiroOGLRenderer::ApplyTextureState(pState);
    }
    std::vector<std::pair<TsgBumpMap*, TsgTriMesh*>> m_aLightVectorCalls;
    std::vector<TsgTextureState*> m_aApplied;
    TsgSmartPointer<TsgTextureState> m_spBumpTextures = new TsgTextureState;
};

TEST_F(TsgOpenGLMeshArraysGL, BumpMapPassTakesTheBumpCoordinatesAndLightVectors)
{
    TsgSmartPointer<BumpHookRenderer> spRenderer = new BumpHookRenderer;
    // This renderer is made by the test and not by the fixture, so the test sets up its
    // capabilities before asking for the unit count.
    spRenderer->InitCapabilities();
    ASSERT_GE(spRenderer->GetTextureUnitCount(), 2);
    TsgSmartPointer<TsgTriMesh> spMesh = Square(-4.0f);
    auto* pBump = new TsgSmartVector2fDataContainer(4);
    TsgSmartVector2fDataContainer* pCoords = spMesh->GetTextureContainer(0);
    // The mesh carries ordinary coordinates on units 0 and 1 and the bump set in a container of
    // its own, so the pointer on unit 0 tells which set was used.
    spMesh->SetData(4, spMesh->GetVertexContainer(), spMesh->GetNormalContainer(), new TsgSmartColorRGBDataContainer(4),
                    pCoords, 2, spMesh->GetIndexContainer(), pCoords, nullptr, nullptr, pBump, nullptr);
    // The node itself is opaque to the mesh draw: only its address is passed.
    alignas(8) static unsigned char s_aNode[8];
    auto* pNode = reinterpret_cast<TsgBumpMap*>(s_aNode);
    // The node is current for one draw only; the second draw below shows the same mesh without it.
    spRenderer->SetCurrentBumpMap(pNode);
    spRenderer->DrawTriMesh(spMesh.Get());
    spRenderer->SetCurrentBumpMap(nullptr);
    EXPECT_FALSE(ArrayOn(GL_NORMAL_ARRAY)) << "light vectors replace the lighting";
    EXPECT_TRUE(ArrayOn(GL_COLOR_ARRAY));
    ASSERT_EQ(spRenderer->m_aLightVectorCalls.size(), 1u);
    EXPECT_EQ(spRenderer->m_aLightVectorCalls[0].first, pNode);
    EXPECT_EQ(spRenderer->m_aLightVectorCalls[0].second, spMesh.Get());
    void* pUnit0 = nullptr;
    glClientActiveTexture(GL_TEXTURE0);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pUnit0);
    EXPECT_EQ(pUnit0, pBump->GetData()) << "unit 0 draws the bump set";
    EXPECT_FALSE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 1)) << "no other unit during the pass";
    // Exactly one texture state was applied during the pass, the one handed out by the hook.
    EXPECT_EQ(spRenderer->m_aApplied, (std::vector<TsgTextureState*>{spRenderer->m_spBumpTextures.Get()}));

    // Without a current node the mesh returns to its normals and its unit 1 coordinates, and the
    // call count stays at 1 because no light vectors are asked for.
    spRenderer->DrawTriMesh(spMesh.Get());
    EXPECT_TRUE(ArrayOn(GL_NORMAL_ARRAY));
    EXPECT_TRUE(ArrayOn(GL_TEXTURE_COORD_ARRAY, 1));
    EXPECT_EQ(spRenderer->m_aLightVectorCalls.size(), 1u);
}

}  // namespace
