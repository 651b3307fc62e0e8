/*
 * Lets a test build a mesh, draw it with the real renderer into a small window and compare pixels
 * read back from GL. SetUp adds a renderer, a camera and a pushed host context to the base
 * fixture's window; Expose then puts a file parameter for an image into that context's table,
 * which leads the image to m_picture. DrawFrame updates the tree and its render states before
 * drawing, after which Pixel reads a colour and Near compares it within a tolerance. TearDown
 * undoes all this while the GL context is still current.
 */
#pragma once
// A renderer, camera and host context over a real GL window, the 2 x 2
// picture that the image reference binds, and small meshes to draw.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/opengl/tsg_opengl_camera.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/scene/tsg_node.h"
#include "gl_test_context.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "tests/engine/render/image_host_fakes.h"

// A picture with its own GL texture: texels red, green (bottom row), blue,
// white (top row).
class TexelPicture : public FakePictureT<GLImageImportableI> {
public:
    // The stated 2 x 2 at 24 bits matches the upload in bind. get_data still gives the base's zero
    // bytes, not these texels.
    TexelPicture() : FakePictureT(ClassIdC(TsgImage::OWN_IMPORTER_FIRST, 1), 2, 2, 24) {}
    unsigned int bind(GraphicsDriverC*, unsigned char* pUploaded) override
    {
        *pUploaded = 0;
        // The fixture's members are built before SetUp makes a context, so the texture has to wait
        // for the first bind.
        if (m_uName == 0) {
            static const unsigned char aTexels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
            glGenTextures(1, &m_uName);
            glBindTexture(GL_TEXTURE_2D, m_uName);
            // Rows are 6 bytes long. With GL's default alignment of 4 the second row would be read
            // from byte 8, giving wrong colours and running past the 12 bytes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, aTexels);
            *pUploaded = 1;
        }
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_uName);
        ++m_iBinds;
        return m_uName;
    }
    // The name is kept, so a later bind reports no new upload; the texture goes with the context.
    void delete_texture() override {}
    GLuint m_uName = 0;
    int m_iBinds = 0;
};

// An axis-aligned square of side 2 s at depth z facing +z (counter-
// clockwise seen from the camera, or clockwise when flipped), texture
// coordinates 0 to 1, with a Model effect.
inline TsgSmartPointer<TsgTriMesh> Square(float fZ, float fHalf = 1.0f, bool bFlipped = false)
{
    auto* pVertices = new TsgSmartVector3fDataContainer(4);
    auto* pNormals = new TsgSmartVector3fDataContainer(4);
    auto* pCoords = new TsgSmartVector2fDataContainer(4);
    // Corners run counter-clockwise from the lower left: (-1, -1), (1, -1), (1, 1), (-1, 1) for a
    // half side of 1.
    const float afX[4] = {-fHalf, fHalf, fHalf, -fHalf};
    const float afY[4] = {-fHalf, -fHalf, fHalf, fHalf};
    for (int i = 0; i < 4; ++i) {
        pVertices->GetArray()[i] = TsgVector3f(afX[i], afY[i], fZ);
        pNormals->GetArray()[i] = TsgVector3f(0.0f, 0.0f, 1.0f);
        // Taken from the corner's sign, so fHalf must be above 0: corner (1, -1) gets (1, 0).
        pCoords->GetArray()[i] = TsgVector2f(afX[i] > 0 ? 1.0f : 0.0f, afY[i] > 0 ? 1.0f : 0.0f);
    }
    auto* pIndices = new TsgSmartIntDataContainer(6);
    // Both split the square along the diagonal 0-2. The clockwise set swaps the last two indices
    // of each triangle; the normals stay at +z even when flipped.
    const std::int32_t aiCcw[6] = {0, 1, 2, 0, 2, 3};
    const std::int32_t aiCw[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) {
        pIndices->GetArray()[i] = bFlipped ? aiCw[i] : aiCcw[i];
    }
    TsgSmartPointer<TsgTriMesh> spMesh = new TsgTriMesh(4, pVertices, pNormals, nullptr, pCoords, 2, pIndices,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr);
    spMesh->AttachEffect(new TsgEffectModel);
    return spMesh;
}

class MeshSceneGL : public GLContextTest {
protected:
    // Equal to the window side in GLContextTest, so pixels run from 0 to 63.
    static constexpr int SIZE = 64;

    void SetUp() override
    {
        GLContextTest::SetUp();
        // A failed ASSERT returns from the base SetUp only; without this check the renderer would
        // be set up with no context.
        if (HasFatalFailure()) {
            return;
        }
        m_spRenderer = new TsgKiroOGLRenderer(SIZE, SIZE);
        m_spRenderer->InitCapabilities();
        // The view's half-width is half the distance: a default Square at z = -2 fills the window,
        // and one at z = -4 covers pixels 16 to 47 each way.
        m_spCamera = new TsgOpenGLCamera;
        // Looks down -z from the origin: 1 unit half-width at distance 2.
        m_spCamera->SetFrustum(1.0f, 20.0f, -0.5f, 0.5f, 0.5f, -0.5f);
        TsgSmartPointer<TsgCamera> spPrevious;
        m_spRenderer->AttachCamera(m_spCamera.Get(), spPrevious);
        m_spRenderer->SetSize(SIZE, SIZE);
        m_spCamera->UpdateFrustumPlanes();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m_file.set_name("texels.png");
        m_file.set_importable(&m_picture);
        m_context.m_pParams = &m_params;
        host_context_push(&m_context);
        // SetUp can return before the push, and TearDown must not pop a context that is not this
        // fixture's.
        m_bPushed = true;
    }
    void TearDown() override
    {
        // Read before the steps below, so that an error of theirs is not blamed on the test.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error left by the test";
        if (m_bPushed) {
            host_context_pop();
        }
        if (m_spRenderer) {
            TsgSmartPointer<TsgCamera> spPrevious;
            m_spRenderer->AttachCamera(nullptr, spPrevious);
        }
        // Dropped before the base deletes the context, so that GL work in the destructors still
        // has one to run in.
        m_spRenderer = nullptr;
        m_spCamera = nullptr;
        GLContextTest::TearDown();
    }

    // The image's "Image" parameter names the picture's file.
    void Expose(TsgImage* pImage)
    {
        FileParameterC* pParam = FileParameterC::create(nullptr, "Image", SuperClassIdC(0), ClassIdC(0, 0), 0, 8, true);
        pParam->set_value(0, &m_file);
        // Stored under the image's id and parameter 0, and owned by m_params from here on. Each
        // image needs its own call, but all of them share m_file and so m_picture.
        m_params.add_exposed_param(pImage->GetId(), 0, 1, pParam, true);
    }

    // Saved by the engine and loaded back: what a scene file holds.
    static TsgSmartPointer<TsgObject> SavedAndLoaded(TsgObject* pRoot)
    {
        // Keeps pRoot alive through the save, whatever the stream does with its own reference.
        TsgSmartPointer<TsgObject> spKeep = pRoot;
        TsgStream saver;
        saver.Insert(pRoot);
        std::vector<std::uint8_t> aBytes;
        EXPECT_TRUE(saver.SaveToBuffer(aBytes));
        TsgStream loader;
        // ADD_FAILURE is used because ASSERT cannot return a value. The caller gets a null pointer
        // and has to check it.
        if (!loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()) ||
            loader.GetObjectCount() != 1) {
            ADD_FAILURE() << "the saved scene does not load";
            return {};
        }
        return loader.GetObjectAt(0);
    }

    // One frame as the player draws it.
    void DrawFrame(TsgSpatial* pRoot)
    {
        // Transforms and render states are settled over the whole tree first, because the drawing
        // below uses both.
        pRoot->UpdateFromRoot(0.0f);
        TsgSpatial::PropagateRenderState(nullptr, pRoot);
        m_spRenderer->SetBackgroundColor(TsgColorRGB(0.0f, 0.0f, 0.0f));
        m_spRenderer->ClearAllBits();
        m_spRenderer->EnableVertexArray();
        m_spRenderer->SetStateOverride(false);
        m_spRenderer->ApplyDefaultStates();
        // Starts each frame from the identity, so no matrix left by an earlier draw carries over.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // EndDrawing is paired with a BeginDrawing that answered true. Otherwise the frame keeps
        // the black it was cleared to.
        if (m_spRenderer->BeginDrawing()) {
            m_spRenderer->DrawSpatial(pRoot);
            m_spRenderer->EndDrawing();
        }
        m_spRenderer->UnbindShaders();
    }

    // Coordinates count from the lower left corner, as GL has them.
    static std::array<int, 3> Pixel(int iX, int iY)
    {
        unsigned char a[4] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a);
        return {a[0], a[1], a[2]};
    }
    static ::testing::AssertionResult Near(const std::array<int, 3>& aGot, const std::array<int, 3>& aWant,
                                           int iTolerance = 6)
    {
        // The first channel beyond the tolerance decides: with 6, a 249 passes for 255 and a 248
        // does not.
        for (int i = 0; i < 3; ++i) {
            if (std::abs(aGot[i] - aWant[i]) > iTolerance) {
                return ::testing::AssertionFailure() << "got (" << aGot[0] << ", " << aGot[1] << ", " << aGot[2]
                                                     << "), want (" << aWant[0] << ", " << aWant[1] << ", "
                                                     << aWant[2] << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    TsgSmartPointer<TsgKiroOGLRenderer> m_spRenderer;
    TsgSmartPointer<TsgOpenGLCamera> m_spCamera;
    // Members are destroyed in reverse order: the parameters in m_params go before the m_file they
    // were given, and m_file before the picture it points to.
    TexelPicture m_picture;
    FileHandleC m_file;
    FakeTrackProvider m_params;
    TsgHostContext m_context{TsgHostContext::KIND_FRAME};
    bool m_bPushed = false;
};
