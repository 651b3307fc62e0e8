/*
 * Tests the texture object: old and current stream records, the exact bytes of a new texture,
 * field access by id, the debug tree, the parameter shown to the host, updates and the release
 * calls to renderers. A full record has 120 bytes and ends with the image link, while older
 * streams hold a shorter one, so the version in the file header decides how much is read. Stream
 * cases build raw records by hand or save real objects, and the host and renderer cases watch side
 * effects through fakes that log what reaches them.
 */
#include "engine/render/tsg_texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_texture_state.h"
#include "fake_renderer.h"
#include "image_host_fakes.h"
#include "render_test_objects.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// Loads records under a file header of the given version.
bool loadWithHeader(const char* sHeader, const StreamBytes& records, TsgStream& stream)
{
    // The name depends on the random seed alone, so calls within one run share the path and each
    // removes the file before it returns.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tsg_texture_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".tsg");
    {
        // The inner block closes the file, which flushes the bytes to disk before LoadFromFile
        // opens the path.
        std::ofstream file(path, std::ios::binary);
        std::string sPadded = sHeader;
        // The header has a fixed size, so the text is filled up with zero bytes and the records
        // start right after it.
        sPadded.resize(TsgStream::HEADER_SIZE, '\0');
        file.write(sPadded.data(), static_cast<std::streamsize>(sPadded.size()));
        file.write(reinterpret_cast<const char*>(records.data()), records.size());
    }
    const bool bLoaded = stream.LoadFromFile(path.string().c_str());
    std::filesystem::remove(path);
    return bLoaded;
}

// The record of a texture in a stream older than 1.03, linking address 9.
StreamBytes oldTextureRecord()
{
    StreamBytes b;
    b.TopLevel().Object("TsgTexture", 1, "old");
    // Ten words, 40 bytes: correction, apply mode, three blend color parts, uv mode, filter,
    // mipmap, priority and the image link. Envmap, border color and the sixteen combine values are
    // absent, which is 20 words or 80 bytes less than a full record.
    b.I32(0).I32(2).F32(0.25f).F32(0.5f).F32(0.75f).I32(3).I32(1).I32(6).F32(0.5f).U32(9);
    b.Object("TsgImage", 9, "pic.png", 8, 0, 1);
    return b;
}

TEST(TsgTexture, OldRecordLoadsWithDefaultsForTheNewerFieldsAndSavesInFull)
{
    TsgStream stream;
    // The version comes from the file header, which is why the records go through a file and not a
    // buffer.
    ASSERT_TRUE(loadWithHeader("Orvan3D Version 1.02", oldTextureRecord(), stream));
    auto* pTexture = TsgObject::CastTo<TsgTexture>(stream.GetObjectAt(0));
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->m_iCorrection, 0);
    EXPECT_EQ(pTexture->m_iApplyMode, 2);
    EXPECT_FLOAT_EQ(pTexture->m_kBlendColor.b, 0.75f);
    EXPECT_EQ(pTexture->m_iUvMode, 3);
    EXPECT_EQ(pTexture->m_iFilter, 1);
    EXPECT_EQ(pTexture->m_iMipmap, 6);
    EXPECT_FLOAT_EQ(pTexture->m_fPriority, 0.5f);
    // The old record lacks the fields checked from here on, so they must hold defaults and not
    // bytes taken from the next object.
    EXPECT_EQ(pTexture->m_iEnvmap, 0);
    EXPECT_FLOAT_EQ(pTexture->m_kBorderColor.r, 0.0f);
    EXPECT_EQ(pTexture->m_iCombineScaleAlpha, 0);
    // The link resolves if reading stopped after exactly 40 bytes. Reading more would have eaten
    // into the image record that follows.
    ASSERT_NE(pTexture->GetImage(), nullptr) << "the link after the short record";
    EXPECT_STREQ(pTexture->GetImage()->GetName(), "pic.png");
    // Loaded from 40 bytes, the texture now counts 120 of its own, since saving writes the newer
    // fields too.
    EXPECT_EQ(pTexture->GetStreamedSize() - pTexture->TsgObject::GetStreamedSize(), 120u);
    // The image is saved along with the texture, so its size is taken off first.
    EXPECT_EQ(savedSize(pTexture) - pTexture->GetImage()->GetStreamedSize(), pTexture->GetStreamedSize());

    // The same 40 bytes under the current header are too short: the load
    // fails instead of reading past the data.
    TsgStream current;
    StreamBytes records = oldTextureRecord();
    EXPECT_FALSE(current.LoadFromBuffer(0, records.size(), records.data()));
}

TEST(TsgTexture, DefaultRecordBytes)
{
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    TsgStream saver;
    saver.Insert(spTexture.Get());
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    StreamBytes expected;
    // Two defaults are not zero: correction is 1, the first word, and priority is 1.0, the ninth.
    expected.I32(1).I32(0).F32(0).F32(0).F32(0).I32(0).I32(0).I32(0).F32(1.0f).I32(0).F32(0).F32(0).F32(0);
    // The sixteen zeros are the combine settings: two functions, six sources, six operands and two
    // scales.
    for (int i = 0; i < 16; ++i) {
        expected.I32(0);
    }
    expected.U32(0);
    ASSERT_EQ(expected.bytes().size(), 120u);
    ASSERT_GE(aBytes.size(), 120u);
    // The texture is the sole object and has no image, so nothing follows its record and the last
    // 120 bytes are its own fields. The type name and whatever else comes before them is not
    // compared.
    EXPECT_EQ(std::vector<std::uint8_t>(aBytes.end() - 120, aBytes.end()), expected.bytes());
}

TEST(TsgTexture, RoundTripKeepsEveryFieldAndTheImage)
{
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    spTexture->SetName("tex");
    // The default is 1, so 0 shows that the field was really streamed.
    spTexture->m_iCorrection = 0;
    spTexture->m_iApplyMode = TsgTexture::COMBINE;
    spTexture->m_kBlendColor = {0.1f, 0.2f, 0.3f};
    spTexture->m_iUvMode = 4;
    spTexture->m_iFilter = 1;
    spTexture->m_iMipmap = 5;
    spTexture->m_iEnvmap = 2;
    spTexture->m_fPriority = 0.25f;
    spTexture->m_kBorderColor = {0.7f, 0.8f, 0.9f};
    spTexture->m_iCombineFuncRGB = 7;
    spTexture->m_iCombineFuncAlpha = 1;
    // One element is set in each of the four arrays, so mixing up arrays or elements would move a
    // value out of its place.
    spTexture->m_aiCombineSrcRGB[2] = 3;
    spTexture->m_aiCombineSrcAlpha[0] = 2;
    spTexture->m_aiCombineOpRGB[1] = 3;
    spTexture->m_aiCombineOpAlpha[2] = 1;
    spTexture->m_iCombineScaleRGB = 2;
    spTexture->m_iCombineScaleAlpha = 1;
    // A GL name has meaning just in the context that created it, so a loaded texture must start
    // again at 0.
    spTexture->m_uGLName = 77;
    spTexture->SetImage(new TsgImage);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spTexture.Get());
    auto* pLoaded = TsgObject::CastTo<TsgTexture>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_iCorrection, 0);
    EXPECT_EQ(pLoaded->m_iEnvmap, 2);
    EXPECT_FLOAT_EQ(pLoaded->m_kBorderColor.g, 0.8f);
    EXPECT_EQ(pLoaded->m_iCombineFuncRGB, 7);
    EXPECT_EQ(pLoaded->m_aiCombineSrcRGB[2], 3);
    EXPECT_EQ(pLoaded->m_aiCombineOpAlpha[2], 1);
    EXPECT_EQ(pLoaded->m_iCombineScaleAlpha, 1);
    EXPECT_EQ(pLoaded->m_uGLName, 0u) << "the GL name is not streamed";
    EXPECT_NE(pLoaded->GetImage(), nullptr);
}

TEST(TsgTexture, ParameterIdsReachTheFields)
{
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    // Comparing addresses instead of values shows that an id leads to the member itself. Array
    // elements have ids of their own: 1686 is element 2 of the RGB sources, 1693 is element 0 of
    // the alpha operands.
    EXPECT_EQ(spTexture->FindField<std::int32_t>(1674), &spTexture->m_iCorrection);
    EXPECT_EQ(spTexture->FindField<TsgColorRGB>(1676), &spTexture->m_kBlendColor);
    EXPECT_EQ(spTexture->FindField<std::int32_t>(1680), &spTexture->m_iEnvmap);
    EXPECT_EQ(spTexture->FindField<TsgColorRGB>(1681), &spTexture->m_kBorderColor);
    EXPECT_EQ(spTexture->FindField<std::int32_t>(1686), &spTexture->m_aiCombineSrcRGB[2]);
    EXPECT_EQ(spTexture->FindField<std::int32_t>(1693), &spTexture->m_aiCombineOpAlpha[0]);
    EXPECT_EQ(spTexture->FindField<std::int32_t>(1697), &spTexture->m_iCombineScaleAlpha);
}

TEST(TsgTexture, DebugTreeNamesEachValueAndLeavesUnknownOnesEmpty)
{
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    spTexture->SetName("t");
    spTexture->m_iCombineFuncRGB = 7;
    spTexture->m_aiCombineSrcRGB[0] = 1;
    spTexture->m_aiCombineSrcAlpha[2] = 3;
    spTexture->m_aiCombineOpRGB[1] = 3;
    spTexture->m_aiCombineOpAlpha[0] = 2;
    spTexture->m_iCombineScaleRGB = 2;
    spTexture->m_iUvMode = 4;
    spTexture->m_iMipmap = 5;
    spTexture->m_iEnvmap = 9;  // outside its list
    TsgStringTreePtr pTree = spTexture->BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 26);
    ASSERT_EQ(pTree->GetChildCount(), 1) << "no image, no image child";
    // A sample of the 26 strings, keyed by index. Sources start at 5, three for RGB and then three
    // for alpha, so alpha source 2 is at 5 + 3 + 2 = 10. Operands follow from 11 in the same way,
    // which puts RGB operand 1 at 12 and alpha operand 0 at 14.
    const std::pair<int, const char*> aExpected[] = {
        {0, "TsgTexture <t>"},
        {1, "correction = PERSPECTIVE"},
        {2, "apply = REPLACE"},
        {3, "CombFuncRGB = DOT3_RGBA"},
        {4, "CombineFuncAlpha = REPLACE"},
        {5, "CombineSrc0RGB = PRIMARY_COLOR"},
        {10, "CombineSrc2Alpha = PREVIOUS"},
        {12, "CombineOp1RGB = ONE_MINUS_SRC_ALPHA"},
        {14, "CombineOp0Alpha = SRC_ALPHA"},
        {17, "CombineScaleRGB = FOUR"},
        {18, "CombineScaleAlpha = ONE"},
        {19, "uv mode = CLAMP_BORDER_S_CLAMP_BORDER_T"},
        {20, "filter = NEAREST"},
        {21, "mipmap = LINEAR_NEAREST"},
    };
    for (const auto& [iString, sText] : aExpected) {
        EXPECT_STREQ(pTree->GetString(iString), sText) << iString;
    }
    // The envmap value 9 has no name, so its line is empty; a null pointer and an empty string
    // both count.
    EXPECT_TRUE(pTree->GetString(22) == nullptr || pTree->GetString(22)[0] == '\0');
    // rfind with position 0 tests just the start of the text, which leaves the number format after
    // it open.
    EXPECT_EQ(std::string(pTree->GetString(24)).rfind("priority = 1", 0), 0u) << pTree->GetString(24);
    EXPECT_EQ(std::string(pTree->GetString(25)).rfind("border color =", 0), 0u);

    spTexture->SetImage(new TsgImage("shown.png"));
    pTree = spTexture->BuildStringTree(true);
    ASSERT_EQ(pTree->GetChildCount(), 2);
    // The image child knows its object but stays lazy, so the image is not expanded together with
    // the texture.
    ASSERT_TRUE(pTree->GetChild(1)->IsLazy());
    EXPECT_EQ(pTree->GetChild(1)->GetObject(), spTexture->GetImage());
}

TEST(TsgTexture, ExposeToHostAsksForTheGroupOfItsNameAndRecordsTheImageParameter)
{
    // The context keeps a plain pointer to this provider, so the provider is declared first and
    // destroyed last.
    FakeTrackProvider params;
    TsgHostContext context(TsgHostContext::KIND_BIND);
    context.m_pParams = &params;
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    EXPECT_EQ(spTexture->ExposeToHost(&context), 0);
    EXPECT_TRUE(params.m_aGroupNames.empty()) << "nothing without an image";

    spTexture->SetImage(new TsgImage("a.png"));
    EXPECT_EQ(spTexture->BindToHost(&context), 0);
    // A texture without a name asks for the group "?".
    ASSERT_EQ(params.m_aGroupNames, std::vector<std::string>{"?"});
    // The key uses the id of the image, not that of the texture.
    const FakeTrackProvider::Key key{spTexture->GetImage()->GetId(), 0};
    ASSERT_EQ(params.m_aParams.count(key), 1u);
    EXPECT_STREQ(params.m_aParams[key]->get_name(), "Image");
    EXPECT_EQ(params.m_aGroups[key], 41);

    spTexture->SetName("wall");
    spTexture->ExposeToHost(&context);
    // The name is read at each call, so a new name shows up in the next request.
    EXPECT_EQ(params.m_aGroupNames.back(), "wall");
}

TEST(TsgTexture, UpdateRunsControllersThenTheImage)
{
    // The controllers are given a pointer to this log, so it is declared before the objects that
    // hold them and outlives them.
    std::vector<std::pair<const TsgTestController*, float>> aLog;
    TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
    auto* pOwn = new TsgTestController(&aLog);
    spTexture->AttachController(pOwn);
    auto* pImage = new TsgImage;
    auto* pImageController = new TsgTestController(&aLog);
    pImage->AttachController(pImageController);
    spTexture->SetImage(pImage);
    TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
    spState->SetTexture(2, spTexture.Get());
    // One call on the state starts the chain: the texture in slot 2 runs its own controllers, then
    // passes the time on to its image.
    spState->UpdateForTime(1.5f);
    ASSERT_EQ(aLog.size(), 2u);
    EXPECT_EQ(aLog[0].first, pOwn);
    EXPECT_EQ(aLog[1].first, pImageController);
    EXPECT_FLOAT_EQ(aLog[1].second, 1.5f);
}

TEST(TsgTexture, EveryLiveRendererSeesEveryDestroyedTexture)
{
    // Logs the GL name of each texture it is told to release, so the test can see which renderers
    // were called and how often.
    class ReleaseRenderer : public FakeRenderer {
    public:
        void ReleaseTexture(TsgObject* p) override
        {
            // The release call has to come while the fields of the texture can still be read,
            // because the GL name is what identifies it to the renderer.
            m_aReleased.push_back(static_cast<TsgTexture*>(p)->m_uGLName);
        }
        std::vector<std::uint32_t> m_aReleased;
    };
    ReleaseRenderer first;
    {
        // This renderer dies before the texture does, so it must no longer be among those told
        // about the release. Otherwise the call would go to a destroyed object.
        ReleaseRenderer gone;
    }
    // Created after another renderer went away, to show that new ones are still picked up
    // afterwards.
    ReleaseRenderer second;
    {
        TsgSmartPointer<TsgTexture> spTexture = new TsgTexture;
        spTexture->m_uGLName = 12;
    }
    // A vector with the single value 12 also proves that the release came exactly once.
    EXPECT_EQ(first.m_aReleased, std::vector<std::uint32_t>{12});
    EXPECT_EQ(second.m_aReleased, std::vector<std::uint32_t>{12});
}

}  // namespace
