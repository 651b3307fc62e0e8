// The OpenGL camera's projection and viewport in a real context, and its
// stream record.
#include <array>
#include <limits>

#include "engine/render/opengl/tsg_opengl_camera.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "gl_test_context.h"
#include "tests/engine/core/tsg_round_trip.h"

namespace {

// Each test runs in the context GLContextTest provides and reads the viewport back from GL, so the
// checks compare what the context holds, not what the camera remembers.
class TsgOpenGLCameraGL : public GLContextTest {
protected:
    static std::array<GLint, 4> viewport()
    {
        std::array<GLint, 4> a{};
        glGetIntegerv(GL_VIEWPORT, a.data());
        return a;
    }
};

TEST_F(TsgOpenGLCameraGL, ViewportIsTheTruncatedFractionsOfTheScreen)
{
    struct Case {
        float m_fWidth, m_fHeight, m_fLeft, m_fRight, m_fTop, m_fBottom;
        std::array<GLint, 4> m_aExpected;
    };
    // The origin is left and bottom times the size, the extent the difference of the fractions
    // times the size. Row two: 0.25 * 800 = 200, 0.5 * 600 = 300, 0.5 * 800 = 400. Row three: 0.5
    // * 333 = 166.5, cut to 166 and not rounded up.
    const Case aCases[] = {
        {320, 200, 0.0f, 1.0f, 1.0f, 0.0f, {0, 0, 320, 200}},
        {800, 600, 0.25f, 0.75f, 1.0f, 0.5f, {200, 300, 400, 300}},
        {333, 100, 0.0f, 0.5f, 1.0f, 0.0f, {0, 0, 166, 100}},
        // Crossed fractions leave an empty viewport, never a negative size.
        {800, 600, 0.75f, 0.25f, 1.0f, 0.0f, {600, 0, 0, 600}},
        {800, 600, 0.0f, 1.0f, 0.25f, 0.75f, {0, 450, 800, 0}},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgOpenGLCamera> spCamera = new TsgOpenGLCamera;
        spCamera->SetViewport(c.m_fLeft, c.m_fRight, c.m_fTop, c.m_fBottom);
        spCamera->SetScreenSize(c.m_fWidth, c.m_fHeight);
        EXPECT_EQ(viewport(), c.m_aExpected) << c.m_fWidth << " x " << c.m_fHeight;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.m_fLeft << " to " << c.m_fRight;
    }
}

// Fractions or sizes that are not numbers, or products no integer holds,
// never reach GL as such: a product that is not a number is 0 pixels (an
// empty viewport), one past the integers the largest size GL takes.
TEST_F(TsgOpenGLCameraGL, ViewportOfNoNumberOrPastTheIntegersIsBounded)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float INF = std::numeric_limits<float>::infinity();
    std::array<GLint, 2> aMax{};
    // The largest viewport differs between GL implementations, so the rows that overflow take
    // their expected size from the context.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, aMax.data());
    struct Case {
        const char* m_sWhat;
        float m_fWidth, m_fHeight, m_fLeft, m_fRight, m_fTop, m_fBottom;
        std::array<GLint, 4> m_aExpected;
    };
    // One bad value spoils only the results computed from it: with left not a number, x and width
    // become 0 while the height stays 600. In the last row the bottom is 0 * infinity, which is
    // not a number and gives 0, while the top is infinite and gives the maximum.
    const Case aCases[] = {
        {"left not a number", 800, 600, NaN, 1.0f, 1.0f, 0.0f, {0, 0, 0, 600}},
        {"top not a number", 800, 600, 0.0f, 1.0f, NaN, 0.5f, {0, 300, 800, 0}},
        {"width not a number", NaN, 600, 0.25f, 1.0f, 1.0f, 0.0f, {0, 0, 0, 600}},
        {"right past the integers", 800, 600, 0.0f, 1e30f, 1.0f, 0.0f, {0, 0, aMax[0], 600}},
        {"top infinite", 800, 600, 0.0f, 1.0f, INF, 0.0f, {0, 0, 800, aMax[1]}},
        {"height infinite", 800, INF, 0.0f, 1.0f, 1.0f, 0.0f, {0, 0, 800, aMax[1]}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sWhat);
        TsgSmartPointer<TsgOpenGLCamera> spCamera = new TsgOpenGLCamera;
        spCamera->SetViewport(c.m_fLeft, c.m_fRight, c.m_fTop, c.m_fBottom);
        spCamera->SetScreenSize(c.m_fWidth, c.m_fHeight);
        EXPECT_EQ(viewport(), c.m_aExpected);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TsgOpenGLCameraGL, FrustumIsLoadedIntoTheProjectionMatrix)
{
    glMatrixMode(GL_MODELVIEW);
    TsgSmartPointer<TsgOpenGLCamera> spCamera = new TsgOpenGLCamera(64.0f, 32.0f);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 64, 32}));
    spCamera->SetFrustum(1.0f, 3.0f, -2.0f, 2.0f, 1.0f, -1.0f);
    // The mode is moved away from the projection again, so the check below proves that
    // UpdateFrustumPlanes selects it itself.
    glMatrixMode(GL_MODELVIEW);
    spCamera->UpdateFrustumPlanes();
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
    std::array<float, 16> m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    // glFrustum(l=-2, r=2, b=-1, t=1, n=1, f=3), column order.
    const std::array<float, 16> expected = {0.5f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, -2.0f, -1.0f, 0, 0, -3.0f, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
    }
}

TEST_F(TsgOpenGLCameraGL, RendererSizeReachesTheAttachedCamera)
{
    TsgSmartPointer<TsgKiroOGLRenderer> spRenderer = new TsgKiroOGLRenderer;
    TsgSmartPointer<TsgOpenGLCamera> spCamera = new TsgOpenGLCamera;
    TsgSmartPointer<TsgCamera> spPrevious;
    spRenderer->AttachCamera(spCamera.Get(), spPrevious);
    // Only the extent reaches the camera: 330 - 10 = 320 and 220 - 20 = 200. The rectangle's
    // corner does not move the viewport's origin.
    spRenderer->SetRectangle(10, 20, 330, 220);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 320, 200}));
    EXPECT_EQ(spCamera->GetScreenWidth(), 320.0f);
    spRenderer->AttachCamera(nullptr, spPrevious);
}

TEST_F(TsgOpenGLCameraGL, ScreenSizeRoundTripsAfterTheCameraRecord)
{
    TsgSmartPointer<TsgOpenGLCamera> spCamera = new TsgOpenGLCamera;
    spCamera->SetScreenSize(320.0f, 200.0f);
    // The 8 bytes are the screen width and height, two 4-byte floats on top of the base camera's
    // record.
    EXPECT_EQ(spCamera->GetStreamedSize(), spCamera->TsgCamera::GetStreamedSize() + 8);
    // A loaded camera keeps the stored size without touching the context.
    glViewport(1, 2, 3, 4);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spCamera.Get());
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{1, 2, 3, 4}));
    auto* pLoaded = TsgObject::CastTo<TsgOpenGLCamera>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetScreenWidth(), 320.0f);
    EXPECT_EQ(pLoaded->GetScreenHeight(), 200.0f);
}

}  // namespace
