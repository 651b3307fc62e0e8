// Buffer objects of the data containers in a real GL context (needs a
// display; scripts/test runs the suite under Xvfb).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"
#include "gl_test_context.h"

namespace {

// Runs the containers against the driver: bufferBytes fetches what GL holds, arrayBytes what the
// container holds, and the tests compare the two.
class ContainerBuffersInGL : public GLContextTest {
protected:
    void SetUp() override
    {
        // Later tests of this program expect the flag glewInit finds unset.
        m_bSavedFlag = __GLEW_ARB_vertex_buffer_object;
        GLContextTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Without the extension the containers stay in memory and there would be no buffers to
        // check.
        ASSERT_TRUE(GLEW_ARB_vertex_buffer_object);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, so the flag is put back in that case too.
        __GLEW_ARB_vertex_buffer_object = m_bSavedFlag;
        GLContextTest::TearDown();
    }
    static std::vector<std::uint8_t> bufferBytes(GLenum eTarget, GLuint uHandle, std::size_t uSize)
    {
        // Leaves the target unbound, so a test has to check a container's binding before it calls
        // this.
        std::vector<std::uint8_t> aBytes(uSize);
        glBindBufferARB(eTarget, uHandle);
        glGetBufferSubDataARB(eTarget, 0, static_cast<GLsizeiptrARB>(uSize), aBytes.data());
        glBindBufferARB(eTarget, 0);
        return aBytes;
    }
    static std::vector<std::uint8_t> arrayBytes(const TsgSmartDataContainer& container)
    {
        std::vector<std::uint8_t> aBytes(container.GetByteSize());
        container.CopyData(aBytes.data());
        return aBytes;
    }

    GLboolean m_bSavedFlag = GL_FALSE;
};

TEST_F(ContainerBuffersInGL, StaticBufferHoldsTheArrayAsItStandsAtEachBind)
{
    // 1365 vectors of 12 bytes make 16380, well above the 4096 from which a buffer is made.
    TsgSmartVector3fDataContainer points(1365);
    // Kept from before the buffer is made, as procedural geometry keeps it.
    std::vector<TsgVector3f>& aKept = points.GetArray();
    for (int i = 0; i < points.GetCount(); ++i) {
        aKept[static_cast<std::size_t>(i)] = {float(i), float(-i), 0.5f};
    }
    // Has to come before CreateBuffer: a container whose type is none makes no buffer.
    points.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    ASSERT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
    const GLuint uHandle = points.GetBufferHandle();
    ASSERT_NE(uHandle, 0u);
    EXPECT_TRUE(glIsBufferARB(uHandle));
    // Null is offset 0 into the bound buffer here, not a missing array.
    EXPECT_EQ(points.GetDrawPointer(), nullptr);
    const std::vector<std::uint8_t> aMade = arrayBytes(points);
    EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER_ARB, uHandle, aMade.size()), aMade);
    // Starts from -1, so a query that fails cannot pass for "nothing bound", which is 0.
    const auto bound = [] {
        GLint iBound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &iBound);
        return static_cast<GLuint>(iBound);
    };

    ASSERT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(bound(), uHandle) << "unchanged: the buffer as made";
    ASSERT_TRUE(points.UnbindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(bound(), 0u);

    // Both writes go through the reference taken before the buffer was made, so the container is
    // not told of them and must notice at the next bind. They touch opposite ends of the array, so
    // a comparison that misses either edge fails. The second turns a z of 0.5 into -0.5, which
    // differs in the sign bit alone.
    const struct {
        const char* m_sWhat;
        std::function<void()> m_fnWrite;
    } aWrites[] = {
        {"the first element", [&] { aKept[0] = {9, 9, 9}; }},
        // The array's last byte alone: the sign of the last vertex's z.
        {"the last byte", [&] { aKept.back().z = -aKept.back().z; }},
    };
    for (const auto& write : aWrites) {
        SCOPED_TRACE(write.m_sWhat);
        write.m_fnWrite();
        ASSERT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
        // The handle is asked for anew after each bind, because the buffer may have been made
        // again under another name.
        ASSERT_NE(points.GetBufferHandle(), 0u);
        EXPECT_EQ(bound(), points.GetBufferHandle());
        EXPECT_EQ(points.GetDrawPointer(), nullptr);
        ASSERT_TRUE(points.UnbindBuffer(TsgOpenGLBufferObjects()));
        // Comes after the unbind, since bufferBytes changes the binding itself.
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER_ARB, points.GetBufferHandle(), points.GetByteSize()),
                  arrayBytes(points))
            << "written: the array as it stands";
    }

    // Cut below a buffer's worth: drawn from the array itself.
    aKept.resize(10);
    // Ten vectors are 120 bytes. The old handle is kept aside because the bind resets the
    // container's to 0, and the glIsBufferARB check below then shows that the buffer was deleted
    // and not just forgotten.
    const GLuint uWritten = points.GetBufferHandle();
    ASSERT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(bound(), 0u);
    EXPECT_EQ(points.GetBufferHandle(), 0u);
    EXPECT_FALSE(glIsBufferARB(uWritten));
    EXPECT_EQ(points.GetDrawPointer(), points.GetData());
    ASSERT_TRUE(points.UnbindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An error an earlier call left pending is its owner's to read: a good
// upload is kept (the draw reads the buffer), and the error is still there
// afterwards, for a buffer made by hand and one made again at a bind.
TEST_F(ContainerBuffersInGL, AnErrorLeftPendingEarlierStaysForItsOwner)
{
    // Empties any errors left from before, so that the ones read below can only come from this
    // test.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (const std::int32_t iType : {TsgSmartDataContainer::BUFFER_STATIC, TsgSmartDataContainer::BUFFER_DYNAMIC}) {
        SCOPED_TRACE(iType);
        TsgSmartVector3fDataContainer points(1365);
        for (int i = 0; i < points.GetCount(); ++i) {
            points.GetArray()[static_cast<std::size_t>(i)] = {float(i), 1.0f, -float(i)};
        }
        points.SetBufferType(iType);
        // Plants GL_INVALID_ENUM. CreateBuffer must neither take it for a failed upload, which
        // would drop a good buffer, nor swallow it.
        glEnable(0xFFFF);  // not a capability
        ASSERT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
        ASSERT_NE(points.GetBufferHandle(), 0u);
        EXPECT_EQ(points.GetDrawPointer(), nullptr);
        // Reading an error clears it, so the first read finds the planted one and the second shows
        // that nothing was added.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER_ARB, points.GetBufferHandle(), points.GetByteSize()),
                  arrayBytes(points));
    }
    TsgSmartVector3fDataContainer points(1365);
    points.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    ASSERT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
    // Makes the array differ from the uploaded copy, so the bind below has to upload while the
    // planted error is pending.
    points.GetArray()[5] = {5, 5, 5};
    glEnable(0xFFFF);
    ASSERT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_NE(points.GetBufferHandle(), 0u) << "made again at the bind";
    EXPECT_EQ(points.GetDrawPointer(), nullptr);
    ASSERT_TRUE(points.UnbindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ContainerBuffersInGL, DynamicIndexBufferFollowsTheArrayAtEveryBind)
{
    // Declared outside the block so that the handle can still be asked about once the container is
    // gone.
    GLuint uHandle = 0;
    {
        TsgSmartIntDataContainer indices(2048);
        indices.SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
        ASSERT_TRUE(indices.CreateBuffer(TsgOpenGLBufferObjects()));
        uHandle = indices.GetBufferHandle();
        ASSERT_NE(uHandle, 0u);
        // Written after the upload, so GL holds the old value until the bind sends the array
        // again.
        indices.GetArray()[7] = 1234;
        ASSERT_TRUE(indices.BindBuffer(TsgOpenGLBufferObjects()));
        GLint iBound = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &iBound);
        EXPECT_EQ(static_cast<GLuint>(iBound), uHandle);
        indices.UnbindBuffer(TsgOpenGLBufferObjects());
        // All 8192 bytes are compared, 2048 indices of 4 bytes, not just the one that changed.
        EXPECT_EQ(bufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, uHandle, indices.GetByteSize()), arrayBytes(indices));
    }
    EXPECT_FALSE(glIsBufferARB(uHandle));  // deleted with the container

    TsgSmartIntDataContainer small(1000);  // 4000 bytes stay in memory
    small.SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    // Below 4096 bytes no buffer is made, yet the answer is true: staying in memory is not a
    // failure.
    EXPECT_TRUE(small.CreateBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(small.GetBufferHandle(), 0u);
    EXPECT_TRUE(small.BindBuffer(TsgOpenGLBufferObjects()));
    // Must turn from -1 into 0, which shows that the query answered and that the bind left no
    // index buffer bound.
    GLint iBound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &iBound);
    EXPECT_EQ(iBound, 0);
    EXPECT_EQ(small.GetDrawPointer(), small.GetData());
}

}  // namespace
