/*
 * Tests what TsgRenderer does around the drawing itself: handing over a resolved state set or the
 * defaults, size and origin, the attached camera, texture unit reservation, extension lookup and
 * the list of live renderers. FakeRenderer records each state call with its name and argument in
 * m_aCalls, and the tests compare that record with an expected order. resolvedSet supplies the
 * input by running states through the same stacks that a pass over a path would use.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_shade_state.h"
#include "fake_renderer.h"

namespace {

// The index is the type code of the state, so entry 3 is the handler of type 3. The strings are
// compared exactly with the recorded names, upper and lower case included.
const std::vector<std::string> ALL_IN_CODE_ORDER = {
    "ApplyAlphaState",       "applyBlendingState",  "ApplyDitherState",        "ApplyCullState",  "applyFogState",
    "applyLightState",       "applyMaterialState",  "ApplyPolygonOffsetState", "ApplyShadeState", "ApplyTextureState",
    "ApplyVertexColorState", "ApplyWireframeState", "ApplyZBufferState",       "ApplyCgFXState"};

// Types without a state in the list come back as their defaults. The set holds its states counted,
// so it stays valid after the stacks are gone.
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
    // Ends the test if calls are absent, since the loop below indexes m_aCalls up to 13.
    ASSERT_EQ(spRenderer->Ops(), ALL_IN_CODE_ORDER);
    const int aCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int i = 0; i < 14; ++i) {
        // Only the shade slot carries the pushed state. The comparison is by address, so a copy of
        // a state would not pass.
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
    // Alpha would be applied again now, and ten other types were never skipped. An empty record
    // can therefore come only from the override.
    spRenderer->SetSkipAlpha(false);
    spRenderer->SetStateOverride(true);
    spRenderer->ApplyStateSet(aSet);
    EXPECT_TRUE(spRenderer->m_aCalls.empty());
}

TEST(TsgRenderer, IsNeverPartOfAStream)
{
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer;
    // The fake class has no type record of its own and reports that of TsgRenderer.
    EXPECT_STREQ(spRenderer->getTypeRecord()->GetName(), "TsgRenderer");
    EXPECT_EQ(findStreamFactory("TsgRenderer"), nullptr);
    EXPECT_EQ(spRenderer->GetStreamedSize(), 0u);
    TsgStream stream;
    // Refuses to be collected and leaves the stream's registration as it was, so a renderer
    // reachable from a saved object would add no record.
    EXPECT_FALSE(spRenderer->CollectForSave(stream));
    EXPECT_TRUE(stream.GetRegistration().empty());
}

}  // namespace

namespace {

// A camera that remembers the size it was last told.
class SizeCamera : public TsgCamera {
public:
    // Only records the size and does not call the base class. The call counter shows whether a
    // setter that refused its input still told the camera.
    void SetScreenSize(float fWidth, float fHeight) override
    {
        m_fWidth = fWidth;
        m_fHeight = fHeight;
        ++m_iCalls;
    }
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    int m_iCalls = 0;
};

// Width x height past 2^31 (a large off-screen target) is counted in full.
TEST(TsgRendererSize, PixelCountDoesNotWrapAt32Bits)
{
    // 46341 is the smallest side whose square exceeds 2147483647. 65536 squared is 2^32, which
    // would become 0 in 32 bits, and the last case would become -2 if signed. The factors
    // themselves still fit in 32 bits.
    const struct {
        std::int32_t m_iWidth;
        std::int32_t m_iHeight;
        std::int64_t m_iCount;
    } aCases[] = {{46341, 46341, 2147488281LL}, {65536, 65536, 4294967296LL}, {INT32_MAX, 2, 4294967294LL}};
    for (const auto& c : aCases) {
        TsgSmartPointer<FakeRenderer> spSized = new FakeRenderer(c.m_iWidth, c.m_iHeight);
        EXPECT_EQ(spSized->GetPixelCount(), c.m_iCount) << "constructed " << c.m_iWidth << " x " << c.m_iHeight;
        // Starts at 1 x 1, so a setter that refused the size would leave a count of 1 and be
        // noticed.
        TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer(1, 1);
        spRenderer->SetSize(c.m_iWidth, c.m_iHeight);
        EXPECT_EQ(spRenderer->GetPixelCount(), c.m_iCount) << "set " << c.m_iWidth << " x " << c.m_iHeight;
        spRenderer->SetRectangle(0, 0, c.m_iWidth, c.m_iHeight);
        EXPECT_EQ(spRenderer->GetPixelCount(), c.m_iCount) << "rectangle " << c.m_iWidth << " x " << c.m_iHeight;
    }
}

TEST(TsgRendererSize, SettersIgnoreSizesThatAreNotPositiveAndTellTheCamera)
{
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer(320, 200);
    TsgSmartPointer<SizeCamera> spCamera = new SizeCamera;
    TsgSmartPointer<TsgCamera> spPrevious;
    spRenderer->AttachCamera(spCamera.Get(), spPrevious);
    EXPECT_EQ(spRenderer->GetPixelCount(), 64000);

    // One bad value refuses the whole call: the width of 100 in the second line is not taken
    // either. The camera has not been called by these two, nor by being attached.
    spRenderer->SetSize(0, 100);
    spRenderer->SetSize(100, -1);
    EXPECT_EQ(spRenderer->GetWidth(), 320);
    EXPECT_EQ(spRenderer->GetHeight(), 200);
    EXPECT_EQ(spCamera->m_iCalls, 0);

    // The arguments are edges, not sizes: 330 - 10 gives the width 320 and 220 - 20 the height
    // 200. The camera gets the size, not the edges.
    spRenderer->SetRectangle(10, 20, 330, 220);
    EXPECT_EQ(spRenderer->GetOriginX(), 10);
    EXPECT_EQ(spRenderer->GetOriginY(), 20);
    EXPECT_EQ(spRenderer->GetPixelCount(), 64000);
    EXPECT_EQ(spCamera->m_fWidth, 320.0f);
    EXPECT_EQ(spCamera->m_fHeight, 200.0f);

    spRenderer->SetSize(640, 480);
    EXPECT_EQ(spRenderer->GetPixelCount(), 640 * 480);
    EXPECT_EQ(spCamera->m_fWidth, 640.0f);
    // Left and right are both 50, so the width would be 0. The call is dropped as a whole and the
    // origin stays at 10, 20. The negative x in the next line likewise keeps y from becoming 5.
    spRenderer->SetRectangle(50, 50, 50, 60);
    spRenderer->SetOrigin(-1, 5);
    EXPECT_EQ(spRenderer->GetWidth(), 640);
    EXPECT_EQ(spRenderer->GetOriginX(), 10);
    EXPECT_EQ(spRenderer->GetOriginY(), 20);
    spRenderer->AttachCamera(nullptr, spPrevious);
}

TEST(TsgRendererCamera, AttachHandsBackThePreviousCameraWithAReference)
{
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer(8, 8);
    TsgSmartPointer<TsgCamera> spPrevious;
    // Kept as a raw pointer, so the counts below come from the renderer and spPrevious alone.
    TsgCamera* pCamera = new TsgCamera;
    spRenderer->AttachCamera(pCamera, spPrevious);
    EXPECT_EQ(spPrevious.Get(), nullptr);
    EXPECT_EQ(spRenderer->GetCamera(), pCamera);
    // Attaching the camera that is already attached hands it back as its own predecessor. The
    // renderer's reference may not drop to zero on the way, as nothing else holds the camera at
    // this point.
    spRenderer->AttachCamera(pCamera, spPrevious);
    EXPECT_EQ(spPrevious.Get(), pCamera);
    EXPECT_EQ(pCamera->GetReferenceCount(), 2);
    spRenderer->AttachCamera(nullptr, spPrevious);
    EXPECT_EQ(spRenderer->GetCamera(), nullptr);
    EXPECT_EQ(pCamera->GetReferenceCount(), 1);  // only the caller's now
}

// One reservation: units present, a mask in which bit i marks unit i as taken beforehand, the unit
// asked for or -1 for whichever is free, and the unit expected or -1 for none.
struct ReserveCase {
    int m_iUnitCount;
    std::uint32_t m_uReserved;
    int m_iAsk;
    int m_iExpected;
};

// Exposes the unit count that the capability probe would fill.
class UnitRenderer : public FakeRenderer {
public:
    // Set in the body because the member belongs to a base class and cannot stand in this
    // initialiser list.
    explicit UnitRenderer(int iUnits) { m_iTextureUnitCount = iUnits; }
};

TEST(TsgRendererUnits, ReserveTakesTheAskedOrHighestFreeUnit)
{
    // With four units and mask 0xC, units 2 and 3 are taken, so the highest free one is 1. Eight
    // units still give 3, as the search without a wish covers no more than the first four. Asking
    // for unit 4 of four is out of range, and asking for a taken unit fails without falling back
    // to another.
    const ReserveCase aCases[] = {
        {4, 0xCu, -1, 1}, {4, 0xFu, -1, -1}, {1, 0x0u, -1, 0}, {1, 0x1u, -1, -1}, {0, 0x0u, -1, -1},
        {8, 0x0u, -1, 3}, {4, 0x0u, 4, -1},  {4, 0x4u, 2, -1},  {4, 0x0u, 2, 2},
    };
    for (const ReserveCase& c : aCases) {
        TsgSmartPointer<UnitRenderer> spRenderer = new UnitRenderer(c.m_iUnitCount);
        // Builds the mask through the public call, one unit for each bit. Four rounds are enough
        // because no mask in the table goes beyond bit 3.
        for (int i = 0; i < 4; ++i) {
            if ((c.m_uReserved >> i) & 1u) {
                ASSERT_EQ(spRenderer->ReserveTextureUnit(i), i);
            }
        }
        EXPECT_EQ(spRenderer->ReserveTextureUnit(c.m_iAsk), c.m_iExpected)
            << c.m_iUnitCount << " units, mask " << c.m_uReserved << ", ask " << c.m_iAsk;
        if (c.m_iExpected >= 0) {
            EXPECT_TRUE(spRenderer->IsTextureUnitReserved(c.m_iExpected));
            // Freeing must clear just this unit's bit and give back the mask from before the
            // request.
            spRenderer->FreeTextureUnit(c.m_iExpected);
            EXPECT_EQ(spRenderer->GetReservedTextureUnits(), c.m_uReserved);
        }
    }
}

TEST(TsgRendererExtensions, OnlyWholeWordsMatch)
{
    const char* sList = "GL_ARB_texture_env_combine GL_EXT_fog GL_ARB_multitexture";
    // The name is the beginning of the first word in the list, so a plain substring search would
    // report an extension that is not there.
    EXPECT_FALSE(TsgRenderer::HasExtensionWord(sList, "GL_ARB_texture_env"));
    EXPECT_TRUE(TsgRenderer::HasExtensionWord(sList, "GL_ARB_texture_env_combine"));
    // The last word ends with the string instead of a space and still has to match.
    EXPECT_TRUE(TsgRenderer::HasExtensionWord(sList, "GL_ARB_multitexture"));
    EXPECT_FALSE(TsgRenderer::HasExtensionWord(sList, ""));
    EXPECT_FALSE(TsgRenderer::HasExtensionWord(sList, nullptr));
    EXPECT_FALSE(TsgRenderer::HasExtensionWord(nullptr, "GL_EXT_fog"));
    EXPECT_FALSE(TsgRenderer::HasExtensionWord(sList, "GL_EXT_fo"));
}

// Follows the links between the live renderers, newest first. The pointers are not counted and
// hold only until one of the renderers is destroyed.
std::vector<TsgRenderer*> liveRenderers()
{
    std::vector<TsgRenderer*> a;
    for (TsgRenderer* p = TsgRenderer::GetFirstLive(); p != nullptr; p = p->GetNextLive()) {
        a.push_back(p);
    }
    return a;
}

TEST(TsgRendererLive, DestroyingOneLeavesTheOthersInOrder)
{
    TsgSmartPointer<FakeRenderer> spA = new FakeRenderer;
    TsgSmartPointer<FakeRenderer> spB = new FakeRenderer;
    TsgSmartPointer<FakeRenderer> spC = new FakeRenderer;
    // Also requires that no renderer of an earlier test is still alive, since the list is reached
    // through a static function and not through an object.
    ASSERT_EQ(liveRenderers(), (std::vector<TsgRenderer*>{spC.Get(), spB.Get(), spA.Get()}));
    // Takes out the middle element, so the link of spC has to lead on to spA. The next two
    // removals cover the head of the list and its only element.
    spB = nullptr;
    EXPECT_EQ(liveRenderers(), (std::vector<TsgRenderer*>{spC.Get(), spA.Get()}));
    spC = nullptr;
    EXPECT_EQ(liveRenderers(), (std::vector<TsgRenderer*>{spA.Get()}));
    spA = nullptr;
    EXPECT_TRUE(liveRenderers().empty());
}

TEST(TsgRendererDefaults, DefaultStatesPutCullBeforeDitherAndHonourOverrideAndSkips)
{
    TsgSmartPointer<FakeRenderer> spRenderer = new FakeRenderer(8, 8);
    spRenderer->ApplyDefaultStates();
    std::vector<std::string> aExpected = ALL_IN_CODE_ORDER;
    // Codes 2 and 3 are dither and cull. The default path applies cull first, while ApplyStateSet
    // keeps the order of the codes.
    std::swap(aExpected[2], aExpected[3]);
    ASSERT_EQ(spRenderer->Ops(), aExpected);
    for (std::size_t i = 0; i < spRenderer->m_aCalls.size(); ++i) {
        EXPECT_NE(spRenderer->m_aCalls[i].m_pArg, nullptr) << aExpected[i];
    }

    spRenderer->Clear();
    spRenderer->SetStateOverride(true);
    spRenderer->ApplyDefaultStates();
    EXPECT_TRUE(spRenderer->Ops().empty());

    // The override has to be off again, or the two counts of 0 below would hold for the wrong
    // reason. 14 calls less the two skipped ones leave 12.
    spRenderer->SetStateOverride(false);
    spRenderer->SetSkipTexture(true);
    spRenderer->SetSkipAlpha(true);
    spRenderer->ApplyDefaultStates();
    EXPECT_EQ(spRenderer->Count("ApplyTextureState"), 0);
    EXPECT_EQ(spRenderer->Count("ApplyAlphaState"), 0);
    EXPECT_EQ(spRenderer->Ops().size(), 12u);
}

}  // namespace
