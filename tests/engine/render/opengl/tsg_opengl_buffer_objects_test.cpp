// The data containers' buffer objects on OpenGL, with the GL entry points
// replaced by recorders.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"
#include "engine/core/tsg_stream.h"

namespace {

// Records the buffer-object calls in place of a driver: the container
// reaches them only through the renderer library's buffer objects, which
// call GLEW's entry points and read its extension flag.
struct GlCall {
    // One of "gen", "bind", "data" and "delete". Fields that a call does not have are 0: "data"
    // carries no handle, "gen" and "delete" no target.
    std::string sName;
    GLenum eTarget;
    GLuint uHandle;
    GLsizeiptrARB iSize;
    GLenum eUsage;
};
// Global because GL entry points are plain functions with no object to carry state. SetUp empties
// it before each test.
std::vector<GlCall> g_aCalls;
// Starts at 1 because 0 means no buffer in GL. It is not reset between tests, so they compare
// handles with recorded ones and not with fixed numbers.
GLuint g_uNextHandle = 1;

// One entry per handle, also when several are asked for at once.
void GLAPIENTRY fakeGenBuffers(GLsizei n, GLuint* pHandles)
{
    for (GLsizei i = 0; i < n; ++i) {
        pHandles[i] = g_uNextHandle++;
        g_aCalls.push_back({"gen", 0, pHandles[i], 0, 0});
    }
}
void GLAPIENTRY fakeBindBuffer(GLenum eTarget, GLuint uHandle) { g_aCalls.push_back({"bind", eTarget, uHandle, 0, 0}); }
// What the next size query answers: the last upload's size, or a store the
// driver could not make.
bool g_bStoreFails = false;
// The size of the latest upload to any target. Bindings are not tracked, so the answer is right
// only for a query that follows its own upload.
GLsizeiptrARB g_iStored = 0;
// The contents are ignored: these tests check sizes, targets and order, while the tests with a
// real context compare bytes.
void GLAPIENTRY fakeBufferData(GLenum eTarget, GLsizeiptrARB iSize, const void*, GLenum eUsage)
{
    g_aCalls.push_back({"data", eTarget, 0, iSize, eUsage});
    // A failed store shows only as a size of 0 when asked for. The call is logged with the
    // requested size as usual, so the container has to query to find out.
    g_iStored = g_bStoreFails ? 0 : iSize;
}
// Not listed: only the store's size is asked for.
void GLAPIENTRY fakeGetBufferParameter(GLenum, GLenum eName, GLint* pValue)
{
    *pValue = eName == GL_BUFFER_SIZE_ARB ? static_cast<GLint>(g_iStored) : 0;
}
void GLAPIENTRY fakeDeleteBuffers(GLsizei n, const GLuint* pHandles)
{
    for (GLsizei i = 0; i < n; ++i) {
        g_aCalls.push_back({"delete", 0, pHandles[i], 0, 0});
    }
}

// Puts the recorders in place of GLEW's function pointers for one test, so no window or context is
// needed.
class FakeBufferObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything is saved before anything is replaced, because these are globals that the
        // other tests of the program share.
        m_bSavedFlag = __GLEW_ARB_vertex_buffer_object;
        m_pGen = __glewGenBuffersARB;
        m_pBind = __glewBindBufferARB;
        m_pData = __glewBufferDataARB;
        m_pDelete = __glewDeleteBuffersARB;
        m_pParameter = __glewGetBufferParameterivARB;
        // The containers use buffers only when this flag is set, and glewInit may never have run
        // here.
        __GLEW_ARB_vertex_buffer_object = GL_TRUE;
        __glewGetBufferParameterivARB = fakeGetBufferParameter;
        g_bStoreFails = false;
        __glewGenBuffersARB = fakeGenBuffers;
        __glewBindBufferARB = fakeBindBuffer;
        __glewBufferDataARB = fakeBufferData;
        __glewDeleteBuffersARB = fakeDeleteBuffers;
        g_aCalls.clear();
    }
    void TearDown() override
    {
        // Containers must be local to the test body, so that they are gone by now: one that
        // outlived it would delete its buffer through the real entry point.
        __GLEW_ARB_vertex_buffer_object = m_bSavedFlag;
        __glewGenBuffersARB = m_pGen;
        __glewBindBufferARB = m_pBind;
        __glewBufferDataARB = m_pData;
        __glewDeleteBuffersARB = m_pDelete;
        __glewGetBufferParameterivARB = m_pParameter;
    }
    // Just the order of the calls, for comparing a whole sequence in one line.
    static std::vector<std::string> names()
    {
        std::vector<std::string> aNames;
        for (const GlCall& call : g_aCalls) {
            aNames.push_back(call.sName);
        }
        return aNames;
    }

    GLboolean m_bSavedFlag = GL_FALSE;
    PFNGLGENBUFFERSARBPROC m_pGen = nullptr;
    PFNGLBINDBUFFERARBPROC m_pBind = nullptr;
    PFNGLBUFFERDATAARBPROC m_pData = nullptr;
    PFNGLDELETEBUFFERSARBPROC m_pDelete = nullptr;
    PFNGLGETBUFFERPARAMETERIVARBPROC m_pParameter = nullptr;
};

TEST_F(FakeBufferObjects, BuffersAreMadeFrom4096BytesOn)
{
    // The limit lies between the small container and one vector more: 341 * 12 = 4092 stays below
    // 4096, while 342 * 12 would be 4104.
    TsgSmartVector3fDataContainer big(1365);  // 16380 bytes
    TsgSmartVector3fDataContainer small(341);  // 4092 bytes
    big.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    small.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);

    // True without a single GL call: a container too small for a buffer counts as handled.
    EXPECT_TRUE(small.CreateBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(g_aCalls.empty());
    EXPECT_EQ(small.GetBufferHandle(), 0u);
    EXPECT_EQ(small.GetDrawPointer(), small.GetData());

    ASSERT_TRUE(big.CreateBuffer(TsgOpenGLBufferObjects()));
    // Make, bind, upload, unbind; the size query between is not logged. The closing bind of 0
    // matters because GL would otherwise take later array pointers for offsets into this buffer.
    ASSERT_EQ(names(), (std::vector<std::string>{"gen", "bind", "data", "bind"}));
    EXPECT_EQ(g_aCalls[1].eTarget, static_cast<GLenum>(GL_ARRAY_BUFFER_ARB));
    EXPECT_EQ(g_aCalls[2].iSize, 16380);
    EXPECT_EQ(g_aCalls[2].eUsage, static_cast<GLenum>(GL_STATIC_DRAW_ARB));
    EXPECT_EQ(g_aCalls[3].uHandle, 0u);
    EXPECT_NE(big.GetBufferHandle(), 0u);
    EXPECT_EQ(big.GetDrawPointer(), nullptr);  // offset 0 in the bound buffer

    // A static buffer is bound as it is; binding never uploads again.
    g_aCalls.clear();
    // Nothing was written to the array since the upload, so a bind and an unbind are the only
    // calls.
    EXPECT_TRUE(big.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(big.UnbindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(names(), (std::vector<std::string>{"bind", "bind"}));
    EXPECT_EQ(g_aCalls[1].uHandle, 0u);
}

TEST_F(FakeBufferObjects, DynamicBuffersUploadAtEveryBindAndIndicesUseTheElementTarget)
{
    TsgSmartIntDataContainer indices(2048);
    indices.SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    ASSERT_TRUE(indices.CreateBuffer(TsgOpenGLBufferObjects()));
    // The integer container goes to the element target, where GL reads indices from; the vector
    // container above used the array target.
    EXPECT_EQ(g_aCalls[1].eTarget, static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER_ARB));
    // A dynamic buffer is made with the stream usage, in keeping with an upload at every bind.
    EXPECT_EQ(g_aCalls[2].eUsage, static_cast<GLenum>(GL_STREAM_DRAW_ARB));
    g_aCalls.clear();
    indices.BindBuffer(TsgOpenGLBufferObjects());
    // The upload comes although the array has not changed since the creation. The bind has to go
    // first, because the data lands in whatever buffer is bound.
    ASSERT_EQ(names(), (std::vector<std::string>{"bind", "data"}));
    EXPECT_EQ(g_aCalls[1].eTarget, static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER_ARB));
    // 2048 indices of 4 bytes.
    EXPECT_EQ(g_aCalls[1].iSize, 8192);

    // Made again, the old buffer goes first.
    g_aCalls.clear();
    // Read before CreateBuffer replaces it. The delete must come before the new handle is stored,
    // or the old buffer could no longer be reached.
    const GLuint uOld = indices.GetBufferHandle();
    ASSERT_TRUE(indices.CreateBuffer(TsgOpenGLBufferObjects()));
    ASSERT_FALSE(g_aCalls.empty());
    EXPECT_EQ(g_aCalls[0].sName, "delete");
    EXPECT_EQ(g_aCalls[0].uHandle, uOld);
}

// A store the driver could not make: the buffer goes, the creation answers
// false and the container is drawn from its array, for either type.
TEST_F(FakeBufferObjects, AStoreTheDriverCouldNotMakeLeavesTheArrayDrawn)
{
    for (const std::int32_t iType : {TsgSmartDataContainer::BUFFER_STATIC, TsgSmartDataContainer::BUFFER_DYNAMIC}) {
        SCOPED_TRACE(iType);
        TsgSmartVector3fDataContainer points(2000);
        points.SetBufferType(iType);
        // From the second round on, the log holds the previous round's calls, its container's
        // delete included, which would shift the indices below.
        g_aCalls.clear();
        g_bStoreFails = true;
        EXPECT_FALSE(points.CreateBuffer(TsgOpenGLBufferObjects()));
        // Unbound first, then deleted; the next check shows that the deleted handle is the one
        // just made.
        ASSERT_EQ(names(), (std::vector<std::string>{"gen", "bind", "data", "bind", "delete"}));
        EXPECT_EQ(g_aCalls[4].uHandle, g_aCalls[0].uHandle);
        EXPECT_EQ(points.GetBufferHandle(), 0u);
        EXPECT_EQ(points.GetDrawPointer(), points.GetData());
        // The failure is not remembered: once the store can be made, the same container gets its
        // buffer.
        g_bStoreFails = false;
        EXPECT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
        EXPECT_NE(points.GetBufferHandle(), 0u);
    }
}

TEST_F(FakeBufferObjects, TypeNoneNeverTouchesBuffers)
{
    // No type is set, so this also pins none as the default. The calls answer true because drawing
    // from memory counts as success.
    TsgSmartColorRGBDataContainer colours(2000);
    EXPECT_TRUE(colours.CreateBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(colours.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(colours.UnbindBuffer(TsgOpenGLBufferObjects()));
    colours.DeleteBuffer();
    EXPECT_TRUE(g_aCalls.empty());
    EXPECT_EQ(colours.GetDrawPointer(), colours.GetData());
}

// Bound as none, a buffer made earlier is not the one GL reads: the draw
// is pointed at the array, and the buffer still goes with the container.
TEST_F(FakeBufferObjects, ABufferMadeBeforeTheTypeIsSetToNoneIsNeitherDrawnNorLost)
{
    TsgSmartVector3fDataContainer points(2000);
    points.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    ASSERT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
    // Kept to show at the end that the buffer deleted is this one.
    const GLuint uHandle = points.GetBufferHandle();
    ASSERT_NE(uHandle, 0u);
    points.SetBufferType(TsgSmartDataContainer::BUFFER_NONE);
    g_aCalls.clear();
    // Binding looks at the type and ignores the handle, so no GL call is made.
    EXPECT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(g_aCalls.empty());
    EXPECT_EQ(points.GetDrawPointer(), points.GetData());
    // Deleting goes by the handle, not the type, which is what keeps the buffer from leaking.
    points.DeleteBuffer();
    ASSERT_EQ(names(), (std::vector<std::string>{"delete"}));
    EXPECT_EQ(g_aCalls[0].uHandle, uHandle);
}

TEST_F(FakeBufferObjects, DestructionDeletesTheBuffer)
{
    GLuint uHandle = 0;
    {
        // 1000 pairs of floats are 8000 bytes, enough for a buffer.
        TsgSmartVector2fDataContainer uv(1000);
        uv.SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
        ASSERT_TRUE(uv.CreateBuffer(TsgOpenGLBufferObjects()));
        uHandle = uv.GetBufferHandle();
        // Cleared last in the block, so the log holds only what the destructor does.
        g_aCalls.clear();
    }
    ASSERT_EQ(names(), (std::vector<std::string>{"delete"}));
    EXPECT_EQ(g_aCalls[0].uHandle, uHandle);
}

TEST_F(FakeBufferObjects, StreamCreatesAndDeletesBuffersOfRegisteredContainers)
{
    TsgStream stream;
    // Both raw pointers are read until the end of the test and rely on the stream to keep the
    // objects inserted into it.
    auto* pPoints = new TsgSmartVector3fDataContainer(2000);
    auto* pIndices = new TsgSmartIntDataContainer(10);
    pPoints->SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    pIndices->SetBufferType(TsgSmartDataContainer::BUFFER_STATIC);
    stream.Insert(pPoints);
    stream.Insert(pIndices);
    // CreateBuffers works on the registered objects, so registration has to come first.
    stream.RegisterTopLevel();
    stream.CreateBuffers(TsgOpenGLBufferObjects());
    EXPECT_NE(pPoints->GetBufferHandle(), 0u);
    EXPECT_EQ(pIndices->GetBufferHandle(), 0u);  // 40 bytes stay in memory
    // Comes before ClearRegistration, since it too finds its containers through the registration.
    stream.DeleteBuffers();
    stream.ClearRegistration();
    EXPECT_EQ(pPoints->GetBufferHandle(), 0u);
}

// Not on the fixture, so GLEW's own pointers are in place. Where glewInit has not run they are
// null, and a call made in spite of the flag would crash.
TEST(TsgSmartDataContainer, WithoutTheExtensionEverythingWorksFromMemory)
{
    // As where glewInit never ran, whatever the tests before this one in
    // the same program found.
    const GLboolean bFound = __GLEW_ARB_vertex_buffer_object;
    __GLEW_ARB_vertex_buffer_object = GL_FALSE;
    // 24000 bytes and a dynamic type, so only the missing extension can keep this container in
    // memory.
    TsgSmartVector3fDataContainer points(2000);
    points.SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    EXPECT_TRUE(points.CreateBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(points.BindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_TRUE(points.UnbindBuffer(TsgOpenGLBufferObjects()));
    EXPECT_EQ(points.GetBufferHandle(), 0u);
    EXPECT_EQ(points.GetDrawPointer(), points.GetData());
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line and the
    // flag is put back for later tests.
    __GLEW_ARB_vertex_buffer_object = bFound;
}

}  // namespace
