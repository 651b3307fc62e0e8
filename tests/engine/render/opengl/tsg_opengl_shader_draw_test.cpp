// Vertex and fragment programs drawn through the renderer: a program pair
// that colours a square from a constant, constants of the matrix types, and
// a program that does not compile.
#include <string>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_constants.h"
#include "mesh_scene_fixture.h"
#include "platform/debug_output.h"

// The software driver keeps a copy of a program's error text that it never
// frees; that is the driver's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

namespace {

// Multiplies the position by the four rows of the model-view-projection matrix and passes the
// vertex colour through. Programs of this kind must begin with their version header.
const char* const VERTEX_PROGRAM =
    "!!ARBvp1.0\n"
    "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
// Outputs local parameter 0 as the colour, so the pixel shows directly what was uploaded to
// constant register 0.
const char* const FRAGMENT_PROGRAM = "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";

// Collects debug output for as long as it lives. The hook holds this object's address, so it must
// not be copied or moved while in use, and the destructor removes the hook before the text goes
// away.
struct DebugCapture {
    DebugCapture() { dusk_set_debug_output_hook(&DebugCapture::hook, this); }
    ~DebugCapture() { dusk_set_debug_output_hook(nullptr, nullptr); }
    static void hook(const char* sText, void* pUser) { static_cast<DebugCapture*>(pUser)->m_sText += sText; }
    int Count(const std::string& sWord) const
    {
        int n = 0;
        // The search resumes one character after the last hit, so overlapping matches count too.
        for (std::size_t i = m_sText.find(sWord); i != std::string::npos; i = m_sText.find(sWord, i + 1)) {
            ++n;
        }
        return n;
    }
    std::string m_sText;
};

class TsgOpenGLShaderDrawGL : public MeshSceneGL {
protected:
    // A square with both programs; the fragment constant list holds one
    // user constant at register 0.
    TsgSmartPointer<TsgNode> ProgramScene(const char* sFragment, const float afColor[4])
    {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f);
        // The constructor takes eight entries here, and the tests fill them with -1.
        std::array<std::int32_t, 8> aiTex{};
        aiTex.fill(-1);
        auto* pVertex = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
        pVertex->SetName("square.vp");
        // The last argument is the level the program needs, and the renderer must offer at least
        // that much for it to be bound.
        pVertex->SetProgram(0, VERTEX_PROGRAM, 9);
        auto* pPixel = new TsgPixelShader(nullptr);
        pPixel->SetName("square.fp");
        pPixel->SetProgram(0, sFragment, 10);
        auto* pConstants = new TsgShaderConstants;
        // Register 0, one register long, which is the parameter the fragment program reads.
        pConstants->AddConstant("colour", 0, 1, TsgShaderConst::USER, 0, afColor);
        spSquare->SetVertexShader(pVertex);
        spSquare->SetPixelShader(pPixel);
        spSquare->SetPixelShaderConstants(pConstants);
        spSquare->SetVertexShaderConstants(new TsgShaderConstants);
        spRoot->AttachChild(spSquare.Get());
        auto* pCull = new TsgCullState;
        // Culling is off so that the square shows whichever way its triangles wind.
        pCull->SetEnabled(false);
        spRoot->SetRenderState(pCull);
        // The scene goes through the stream before it is drawn, so the shaders, their programs and
        // constants must survive saving and loading. Tests have to fetch their objects from the
        // returned tree, as the pointers above belong to the original.
        TsgSmartPointer<TsgObject> spLoaded = SavedAndLoaded(spRoot.Get());
        return TsgObject::CastTo<TsgNode>(spLoaded.Get());
    }
};

// Follows one program from the first bind, through a changed constant, to release and
// recompilation. The GL name kept in the shader tells whether it was compiled anew.
TEST_F(TsgOpenGLShaderDrawGL, ProgramPairColoursTheSquareFromItsAnimatedConstant)
{
    // The square's programs ask for exactly these levels; with less the renderer would refuse them
    // and the colours would mean nothing.
    ASSERT_EQ(m_spRenderer->GetVertexProgramLevel(), 9);
    ASSERT_EQ(m_spRenderer->GetFragmentProgramLevel(), 10);
    const float afRed[4] = {1, 0, 0, 1};
    TsgSmartPointer<TsgNode> spRoot = ProgramScene(FRAGMENT_PROGRAM, afRed);
    ASSERT_TRUE(spRoot);
    auto* pSquare = TsgObject::CastTo<TsgTriMesh>(spRoot->GetChild(0).Get());
    ASSERT_NE(pSquare, nullptr);
    ASSERT_NE(pSquare->GetVertexShader(), nullptr);
    ASSERT_NE(pSquare->GetPixelShader(), nullptr);
    ASSERT_NE(pSquare->GetPixelShaderConstants(), nullptr);
    DrawFrame(spRoot.Get());
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 0, 0}));
    // A corner outside the square stays black, so the red in the middle comes from the square and
    // not from a clear.
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) << "the frame ends with no program";
    auto* pPixel = TsgObject::CastTo<TsgPixelShader>(pSquare->GetPixelShader());
    ASSERT_NE(pPixel, nullptr);
    const std::uint32_t uName = pPixel->GetRendererData(0);
    EXPECT_NE(uName, 0u) << "compiled on the first bind";

    // Float 1 of constant 0, as a controller reaches it.
    auto* pConstants = TsgObject::CastTo<TsgShaderConstants>(pSquare->GetPixelShaderConstants());
    TsgExtraData green = pConstants->FindExtraData(TsgShaderConstants::FIRST_PARAM_ID + 1);
    ASSERT_NE(green.m_pAddress, nullptr);
    *static_cast<float*>(green.m_pAddress) = 1.0f;
    DrawFrame(spRoot.Get());
    // The constant was (1, 0, 0, 1) and float 1 is green, so the square turns yellow. The
    // unchanged GL name shows that a new constant needs no new compilation.
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 0}));
    EXPECT_EQ(pPixel->GetRendererData(0), uName) << "compiled once";

    // A released program is compiled and bound again on the next draw.
    m_spRenderer->ReleaseShader(pPixel);
    // Zero marks a shader without a compiled program, and the next bind compiles because of it.
    EXPECT_EQ(pPixel->GetRendererData(0), 0u);
    DrawFrame(spRoot.Get());
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 0}));
    EXPECT_NE(pPixel->GetRendererData(0), 0u);
}

// A faulty program must neither be reported in every frame nor keep the geometry from being drawn.
TEST_F(TsgOpenGLShaderDrawGL, ProgramThatDoesNotCompileIsReportedOnceAndTheSquareStillDraws)
{
    // Set up before the first draw, which is when the program is compiled and the message written.
    DebugCapture capture;
    const float afRed[4] = {1, 0, 0, 1};
    TsgSmartPointer<TsgNode> spRoot = ProgramScene("!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n", afRed);
    ASSERT_TRUE(spRoot);
    spRoot->SetRenderState(new TsgLightState);  // unlit: the square is white
    DrawFrame(spRoot.Get());
    // The second frame is what proves the single report: a compile tried again would raise the
    // count to 2.
    DrawFrame(spRoot.Get());
    EXPECT_EQ(capture.Count("does not compile"), 1) << capture.m_sText;
    EXPECT_NE(capture.m_sText.find("square.fp"), std::string::npos);
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 255})) << "drawn without the fragment program";
    // The failed compile raises a GL error, which must not be left pending for later calls to trip
    // over.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TsgOpenGLShaderDrawGL, UnsupportedProgramLeavesThePreviousOneUnbound)
{
    std::array<std::int32_t, 8> aiTex{};
    aiTex.fill(-1);
    TsgSmartPointer<TsgVertexShader> spGood = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
    spGood->SetProgram(0, VERTEX_PROGRAM, 9);
    TsgSmartPointer<TsgVertexShader> spTooNew = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
    // The text is the same valid program; only the level, 10 against the renderer's 9, makes it
    // unsupported.
    spTooNew->SetProgram(0, VERTEX_PROGRAM, 10);
    EXPECT_TRUE(m_spRenderer->BindVertexShader(spGood.Get()));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    // Returning false is not enough: the earlier program must be switched off too.
    EXPECT_FALSE(m_spRenderer->BindVertexShader(spTooNew.Get()));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB)) << "the next geometry draws without the old program";
    EXPECT_TRUE(m_spRenderer->BindVertexShader(spGood.Get()));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    // Destroying the bound shader forgets it in every renderer.
    spGood = nullptr;
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    // Null is accepted and answers false, as nothing is bound.
    EXPECT_FALSE(m_spRenderer->BindVertexShader(nullptr));
}

// Constant type 6 uploads the mesh's world matrix. Option 0 writes it row by row and option 1
// column by column, four floats to a register.
TEST_F(TsgOpenGLShaderDrawGL, MatrixConstantsTakeTheMeshWorldMatrixInTheirOptionsOrder)
{
    TsgSmartPointer<TsgTriMesh> spMesh = Square(0.0f);
    spMesh->SetLocalTranslate({1, 2, 3});
    // Turns the local translation into the world transform that the constants read.
    spMesh->UpdateFromRoot(0.0f);
    std::array<std::int32_t, 8> aiTex{};
    aiTex.fill(-1);
    TsgSmartPointer<TsgVertexShader> spShader = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
    spShader->SetProgram(0, VERTEX_PROGRAM, 9);
    auto* pConstants = new TsgShaderConstants;
    // Register 0, four registers, type 6, option 0: rows 0 to 3 fill registers 0 to 3. The next
    // constant puts the columns in registers 4 to 7.
    pConstants->AddConstant("world rows", 0, 4, 6, 0);
    pConstants->AddConstant("world columns", 4, 4, 6, 1);
    // One register: the matrix's first row only, nothing past it.
    pConstants->AddConstant("short", 8, 1, 6, 0);
    pConstants->AddConstant("never", 9, 1, TsgShaderConst::NOT_UPLOADED, 0);
    spMesh->SetVertexShader(spShader.Get());
    spMesh->SetVertexShaderConstants(pConstants);
    // Local parameters belong to the bound program, so it must be bound before the marker is
    // written.
    ASSERT_TRUE(m_spRenderer->BindVertexShader(spShader.Get()));
    // A value that no constant here produces. If it is still in register 9 after the draw, the
    // NOT_UPLOADED constant was really left out.
    const GLfloat afMarker[4] = {7, 7, 7, 7};
    glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 9, afMarker);
    m_spRenderer->DrawTriMesh(spMesh.Get());
    auto local = [](int i) {
        std::array<float, 4> a{};
        glGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, i, a.data());
        return a;
    };
    EXPECT_EQ(local(0), (std::array<float, 4>{1, 0, 0, 1})) << "row 0 ends in the x translation";
    EXPECT_EQ(local(2), (std::array<float, 4>{0, 0, 1, 3}));
    // Register 7 is 4 + 3, the last column, holding the translation (1, 2, 3) and the 1 below it.
    EXPECT_EQ(local(7), (std::array<float, 4>{1, 2, 3, 1})) << "column 3 is the translation";
    EXPECT_EQ(local(8), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(local(9), (std::array<float, 4>{7, 7, 7, 7}));
    // The mesh was drawn directly and not through DrawFrame, so the test itself unbinds the
    // program.
    m_spRenderer->UnbindShaders();
}

}  // namespace
