// The mesh draw under a CgFX state: once per pass of the effect, each pass
// after the effect's pass call, and from the mesh's own arrays every time.
#include <string>
#include <vector>

#include "engine/render/tsg_cgfx_state.h"
#include "mesh_scene_fixture.h"
#include "tests/engine/render/cgfx_fakes.h"

namespace {

// An effect that logs each draw and what the vertex array points at, then
// points it at data of its own, as the procedural effects do.
class PointerStealingEffect : public TsgEffectState {
public:
    explicit PointerStealingEffect(std::vector<std::string>& aLog) : m_aLog(aLog) {}
    std::int32_t GetEffectType() const override { return MODEL; }
    bool drawEffect(TsgRenderer*) override
    {
        void* pPointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pPointer);
        m_aPointers.push_back(pPointer);
        m_aLog.push_back("draw");
        glVertexPointer(3, GL_FLOAT, 0, m_afOwn);
        return true;
    }
    std::vector<std::string>& m_aLog;
    std::vector<const void*> m_aPointers;
    float m_afOwn[9] = {};
};

class TsgOpenGLCgFXDrawGL : public MeshSceneGL {
protected:
    void SetUp() override
    {
        MeshSceneGL::SetUp();
        m_file.set_importable(&m_importable);
    }
    // A square under a CgFX state, drawn through the renderer.
    std::vector<std::string> DrawUnderEffect(FileHandleC* pFile, PointerStealingEffect** ppEffect = nullptr)
    {
        TsgSmartPointer<TsgTriMesh> spSquare = Square(-4.0f);
        auto* pEffect = new PointerStealingEffect(m_effect.m_aLog);
        spSquare->AttachEffect(pEffect);
        auto* pState = new TsgCgFXState;
        pState->SetFlag(1);
        pState->SetEffectFile(pFile);
        spSquare->SetRenderState(pState);
        m_effect.m_aLog.clear();
        DrawFrame(spSquare.Get());
        if (ppEffect != nullptr) {
            *ppEffect = pEffect;
            m_spKeep = spSquare;
        }
        return m_effect.m_aLog;
    }
    RecordingCgFXEffect m_effect;
    FakeCgFXImportable m_importable{&m_effect};
    FileHandleC m_file;
    TsgSmartPointer<TsgTriMesh> m_spKeep;
};

TEST_F(TsgOpenGLCgFXDrawGL, ThreePassesDrawTheMeshThreeTimesEachAfterItsPass)
{
    m_effect.m_uPasses = 3;
    PointerStealingEffect* pEffect = nullptr;
    EXPECT_EQ(DrawUnderEffect(&m_file, &pEffect),
              (std::vector<std::string>{"begin 0", "pass 0", "draw", "pass 1", "draw", "pass 2", "draw", "end"}));
    ASSERT_EQ(pEffect->m_aPointers.size(), 3u);
    const void* pMeshVertices = m_spKeep->GetVertexContainer()->GetData();
    for (const void* p : pEffect->m_aPointers) {
        EXPECT_EQ(p, pMeshVertices) << "every pass draws from the mesh's own positions";
    }
}

TEST_F(TsgOpenGLCgFXDrawGL, WithoutAnUsableEffectTheMeshDrawsOnce)
{
    struct Case {
        const char* m_sName;
        bool m_bFile;
        std::int32_t m_iBegin;
        std::uint32_t m_uPasses;
        std::vector<std::string> m_aWant;
    };
    const Case aCases[] = {
        {"no effect file", false, 0, 3, {"draw"}},
        {"begin fails", true, -1, 3, {"begin 0", "draw"}},
        {"no passes", true, 0, 0, {"begin 0", "end"}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        m_effect.m_iBeginResult = c.m_iBegin;
        m_effect.m_uPasses = c.m_uPasses;
        EXPECT_EQ(DrawUnderEffect(c.m_bFile ? &m_file : nullptr), c.m_aWant);
    }
    FileHandleC emptyFile;
    m_effect.m_iBeginResult = 0;
    EXPECT_EQ(DrawUnderEffect(&emptyFile), (std::vector<std::string>{"draw"})) << "a file that is not an effect";

    // Only a state whose effect can be had becomes current.
    TsgSmartPointer<TsgCgFXState> spState = new TsgCgFXState;
    spState->SetFlag(1);
    spState->SetEffectFile(&emptyFile);
    m_spRenderer->ApplyCgFXState(spState.Get());
    EXPECT_EQ(m_spRenderer->GetCurrentCgFXState(), nullptr);
    spState->SetEffectFile(&m_file);
    m_spRenderer->ApplyCgFXState(spState.Get());
    EXPECT_EQ(m_spRenderer->GetCurrentCgFXState(), spState.Get());
    spState->SetFlag(0);
    m_spRenderer->ApplyCgFXState(spState.Get());
    EXPECT_EQ(m_spRenderer->GetCurrentCgFXState(), nullptr) << "inactive";
}

// The current effect state lives no longer than the frame that applied it
// nor than the state itself: a frame under the state override applies
// none, so it draws its meshes with none, also once the last frame's state
// is gone.
TEST_F(TsgOpenGLCgFXDrawGL, NoEffectStateOutlivesItsFrameOrItself)
{
    m_effect.m_uPasses = 2;
    TsgSmartPointer<TsgTriMesh> spA = Square(-4.0f);
    auto* pState = new TsgCgFXState;
    pState->SetFlag(1);
    pState->SetEffectFile(&m_file);
    spA->SetRenderState(pState);
    m_effect.m_aLog.clear();
    DrawFrame(spA.Get());
    EXPECT_EQ(m_effect.m_aLog, (std::vector<std::string>{"begin 0", "pass 0", "pass 1", "end"}));

    TsgSmartPointer<TsgTriMesh> spB = Square(-4.0f);
    spB->AttachEffect(new PointerStealingEffect(m_effect.m_aLog));
    const auto overrideFrame = [&] {
        spB->UpdateFromRoot(0.0f);
        TsgSpatial::PropagateRenderState(nullptr, spB.Get());
        m_spRenderer->EnableVertexArray();
        m_spRenderer->SetStateOverride(true);
        if (m_spRenderer->BeginDrawing()) {
            m_spRenderer->DrawSpatial(spB.Get());
            m_spRenderer->EndDrawing();
        }
        m_spRenderer->SetStateOverride(false);
    };
    m_effect.m_aLog.clear();
    overrideFrame();
    EXPECT_EQ(m_effect.m_aLog, (std::vector<std::string>{"draw"})) << "the last frame's effect is not this one's";
    spA = nullptr;
    m_effect.m_aLog.clear();
    overrideFrame();
    EXPECT_EQ(m_effect.m_aLog, (std::vector<std::string>{"draw"})) << "nor once its state is released";

    // Released outside any frame, a state stops being the current one.
    TsgSmartPointer<TsgCgFXState> spState = new TsgCgFXState;
    spState->SetFlag(1);
    spState->SetEffectFile(&m_file);
    m_spRenderer->ApplyCgFXState(spState.Get());
    ASSERT_EQ(m_spRenderer->GetCurrentCgFXState(), spState.Get());
    spState = nullptr;
    EXPECT_EQ(m_spRenderer->GetCurrentCgFXState(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TsgOpenGLCgFXDrawGL, APassCountBeyondAnyEffectIsCut)
{
    m_effect.m_uPasses = 4000000000u;
    const std::vector<std::string> aLog = DrawUnderEffect(&m_file);
    EXPECT_EQ(std::count(aLog.begin(), aLog.end(), "draw"), static_cast<long>(TsgCgFXState::MAX_PASSES));
    EXPECT_EQ(aLog.back(), "end");
}

}  // namespace
