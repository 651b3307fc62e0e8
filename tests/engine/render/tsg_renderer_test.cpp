#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/tsg_stream_factory.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_shade_state.h"
#include "fake_renderer.h"

namespace {

const std::vector<std::string> ALL_IN_CODE_ORDER = {
    "ApplyAlphaState",       "applyBlendingState",  "ApplyDitherState",        "ApplyCullState",  "applyFogState",
    "applyLightState",       "applyMaterialState",  "ApplyPolygonOffsetState", "ApplyShadeState", "ApplyTextureState",
    "ApplyVertexColorState", "ApplyWireframeState", "ApplyZBufferState",       "ApplyCgFXState"};

TsgRenderStateSet resolvedSet(const std::vector<TsgRenderState*>& aStates)
{
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    for (TsgRenderState* p : aStates) {
        TsgRenderState::PushState(*pStacks, p);
    }
    TsgRenderStateSet aSet;
    TsgRenderState::ResolveStacks(*pStacks, aSet);
    return aSet;
}

TEST(TsgRenderer, ApplyStateSetHandsEveryStateOverInCodeOrder)
{
    TsgSmartPointer<TsgShadeState> spShade = new TsgShadeState;
    const TsgRenderStateSet aSet = resolvedSet({spShade.Get()});
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer(320, 200);
    spRenderer->ApplyStateSet(aSet);
    ASSERT_EQ(spRenderer->Ops(), ALL_IN_CODE_ORDER);
    const int aCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int i = 0; i < 14; ++i) {
        const void* pExpected = aCodes[i] == TsgRenderState::SHADE ? spShade.Get() : defaultStateTable[aCodes[i]];
        EXPECT_EQ(spRenderer->m_aCalls[i].m_pArg, pExpected) << ALL_IN_CODE_ORDER[i];
    }
    EXPECT_EQ(spRenderer->GetWidth(), 320);
    EXPECT_EQ(spRenderer->GetHeight(), 200);
}

TEST(TsgRenderer, SkipFlagsAndTheOverrideLeaveStatesAlone)
{
    const TsgRenderStateSet aSet = resolvedSet({});
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer;
    spRenderer->SetSkipAlpha(true);
    spRenderer->SetSkipBlending(true);
    spRenderer->SetSkipTexture(true);
    spRenderer->ApplyStateSet(aSet);
    std::vector<std::string> aExpected;
    for (const std::string& s : ALL_IN_CODE_ORDER) {
        if (s != "ApplyAlphaState" && s != "applyBlendingState" && s != "ApplyTextureState") {
            aExpected.push_back(s);
        }
    }
    EXPECT_EQ(spRenderer->Ops(), aExpected);

    spRenderer->Clear();
    spRenderer->SetSkipAlpha(false);
    spRenderer->SetStateOverride(true);
    spRenderer->ApplyStateSet(aSet);
    EXPECT_TRUE(spRenderer->m_aCalls.empty());
}

TEST(TsgRenderer, IsNeverPartOfAStream)
{
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer;
    EXPECT_STREQ(spRenderer->getTypeRecord()->GetName(), "TsgRenderer");
    EXPECT_EQ(findStreamFactory("TsgRenderer"), nullptr);
    EXPECT_EQ(spRenderer->GetStreamedSize(), 0u);
    TsgStream stream;
    EXPECT_FALSE(spRenderer->CollectForSave(stream));
    EXPECT_TRUE(stream.GetRegistration().empty());
}

}  // namespace
