/*
 * Tests TsgShaderConst, a named block of registers with four floats each, and TsgShaderConstants,
 * the counted list of such blocks. twoConstants builds the list that most of the tests start from;
 * they then send it through the object stream or the separate file block, copy it, search it by
 * name or address single floats by parameter ID. Hand-made byte records cover input that a writer
 * would not produce. In several places a list entry may be empty while the count still includes
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/tsg_binary_file.h"
#include "engine/render/tsg_shader_constants.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

TsgSmartPointer<TsgShaderConstants> twoConstants()
{
    TsgSmartPointer<TsgShaderConstants> spList = new TsgShaderConstants;
    const float afOne[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    spList->AddConstant("tint", 5, 1, TsgShaderConst::CONSTANT, 0, afOne);
    // Sixteen doubles for four registers, converted to float on the way in. The first and last
    // values, 0.5 and 15.25, are exact in binary and differ from their neighbours, so a shifted or
    // shortened copy shows.
    const double adMatrix[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15.25};
    spList->AddConstant("mvp", 0, 4, TsgShaderConst::MODELVIEW_PROJECTION, 2, adMatrix);
    return spList;
}

// Gives the address inside the constant itself, so writing through it changes the constant, or
// null if the ID leads to no float.
float* floatAt(TsgShaderConstants* pList, std::uint32_t uId)
{
    return static_cast<float*>(pList->FindExtraData(uId).m_pAddress);
}

}  // namespace

TEST(TsgShaderConstants, NewConstantIsAnEmptyUserValue)
{
    TsgSmartPointer<TsgShaderConst> spConst = new TsgShaderConst;
    EXPECT_EQ(spConst->GetType(), TsgShaderConst::USER);
    EXPECT_EQ(spConst->GetSize(), 0);
    EXPECT_EQ(spConst->GetData(), nullptr);
    // Without a name the result is null, not an empty string, so callers have to check it before
    // they compare.
    EXPECT_EQ(spConst->GetConstName(), nullptr);
}

TEST(TsgShaderConstants, StreamRoundTripKeepsEveryField)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    spList->SetName("vs constants");
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spList.Get());
    auto* pLoaded = TsgObject::CastTo<TsgShaderConstants>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_EQ(pLoaded->GetCount(), 2u);
    TsgSmartPointer<TsgShaderConst> spMvp = pLoaded->GetConstant(1);
    ASSERT_TRUE(spMvp);
    EXPECT_STREQ(spMvp->GetConstName(), "mvp");
    EXPECT_EQ(spMvp->GetRegister(), 0);
    EXPECT_EQ(spMvp->GetSize(), 4);
    EXPECT_EQ(spMvp->GetType(), TsgShaderConst::MODELVIEW_PROJECTION);
    EXPECT_EQ(spMvp->GetTypeOption(), 2);
    EXPECT_FLOAT_EQ(spMvp->GetData()[0], 0.5f);
    // The last float of the last register shows that the data was stored at its full length of 4 x
    // 4 values.
    EXPECT_FLOAT_EQ(spMvp->GetData()[15], 15.25f);
    EXPECT_FLOAT_EQ(pLoaded->GetConstant(0)->GetData()[3], 4.0f);
}

TEST(TsgShaderConstants, StreamedSizeCountsNameAndData)
{
    TsgSmartPointer<TsgShaderConst> spConst = new TsgShaderConst("abc", 1, 3, TsgShaderConst::USER, 0);
    EXPECT_EQ(savedSize(spConst.Get()), spConst->GetStreamedSize());
    TsgSmartPointer<TsgShaderConst> spBare = new TsgShaderConst;
    // The bare constant has neither name nor data, so all other parts of the record cancel out.
    // What remains is 3 letters plus 3 registers of 16 bytes, 51 in all.
    EXPECT_EQ(spConst->GetStreamedSize() - spBare->GetStreamedSize(), 3u + 3u * 16u);
}

TEST(TsgShaderConstants, ParameterIdsAddressFloatsOfTheConstants)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    const std::uint32_t uFirst = TsgShaderConstants::FIRST_PARAM_ID;
    // An ID is the first ID plus 16 for each constant before the wanted one plus the index of the
    // float. An offset of 21 is float 5 of constant 1. An offset of 4 stays within constant 0, but
    // that has a single register with floats 0 to 3, so it finds nothing.
    EXPECT_EQ(floatAt(spList.Get(), uFirst + 16 + 5), spList->GetConstant(1)->GetData() + 5);
    EXPECT_EQ(floatAt(spList.Get(), uFirst + 2), spList->GetConstant(0)->GetData() + 2);
    EXPECT_EQ(spList->FindField<float>(uFirst + 16 + 5), spList->GetConstant(1)->GetData() + 5);
    // Below the range, a third constant, and past a 1-register constant.
    for (std::uint32_t uId : {uFirst - 1, uFirst + 32, uFirst + 4, 0u}) {
        EXPECT_EQ(floatAt(spList.Get(), uId), nullptr) << uId;
    }
}

TEST(TsgShaderConstants, CopySharesTheConstants)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    // Copies the pointers in the list, not the constants. A value written through the copy
    // therefore shows in the original as well.
    TsgSmartPointer<TsgShaderConstants> spCopy = new TsgShaderConstants(*spList);
    ASSERT_EQ(spCopy->GetCount(), 2u);
    *floatAt(spCopy.Get(), TsgShaderConstants::FIRST_PARAM_ID + 1) = 42.0f;
    EXPECT_FLOAT_EQ(spList->GetConstant(0)->GetData()[1], 42.0f);
    EXPECT_EQ(spCopy->GetConstant(1).Get(), spList->GetConstant(1).Get());
}

TEST(TsgShaderConstants, CopiedConstantOwnsItsData)
{
    // These objects live on the stack, so no smart pointer may take hold of them: letting go of
    // the last reference would try to delete them.
    TsgShaderConst kFirst("c", 2, 1, TsgShaderConst::CONSTANT, 1);
    kFirst.GetData()[0] = 7.0f;
    TsgShaderConst kCopy(kFirst);
    // Changed after the copy was made, so the 7 expected below can only come from memory that the
    // copy owns.
    kFirst.GetData()[0] = 1.0f;
    EXPECT_FLOAT_EQ(kCopy.GetData()[0], 7.0f);
    EXPECT_STREQ(kCopy.GetConstName(), "c");
    TsgShaderConst kAssigned;
    kAssigned = kCopy;
    EXPECT_EQ(kAssigned.GetSize(), 1);
    EXPECT_NE(kAssigned.GetData(), kCopy.GetData());
    EXPECT_FLOAT_EQ(kAssigned.GetData()[0], 7.0f);
}

TEST(TsgShaderConstants, FindConstantTakesTheFirstNamedMatch)
{
    TsgSmartPointer<TsgShaderConstants> spList = new TsgShaderConstants;
    // A constant without a name stands first, so the search has to step over a null name to reach
    // "k". It is not what a search for null finds, either.
    spList->AddConstant(nullptr, 0, 1, TsgShaderConst::USER, 0);
    TsgShaderConst* pFirst = spList->AddConstant("k", 1, 1, TsgShaderConst::USER, 0);
    spList->AddConstant("k", 2, 1, TsgShaderConst::USER, 0);
    EXPECT_EQ(spList->FindConstant("k").Get(), pFirst);
    EXPECT_FALSE(spList->FindConstant(nullptr));
    // Names are compared with regard to case.
    EXPECT_FALSE(spList->FindConstant("K"));
}

TEST(TsgShaderConstants, ReleaseAllKeepsTheCount)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    TsgSmartPointer<TsgShaderConst> spHeld = spList->GetConstant(0);
    const int iReferences = spHeld->GetReferenceCount();
    // Empties the entries without shortening the list. Code that walks it by GetCount has to
    // expect null constants afterwards, as the ID lookup at the end of this test does.
    spList->ReleaseAll();
    EXPECT_EQ(spList->GetCount(), 2u);
    EXPECT_FALSE(spList->GetConstant(0));
    EXPECT_EQ(spHeld->GetReferenceCount(), iReferences - 1);
    EXPECT_EQ(floatAt(spList.Get(), TsgShaderConstants::FIRST_PARAM_ID), nullptr);
}

TEST(TsgShaderConstants, FileBlockRoundTrip)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    TsgBinaryOutput output;
    // Each constant takes five 4-byte numbers, then its name without a terminator, then 16 bytes
    // for each register.
    spList->WriteFile(output);
    // count + (20 + 4 + 16) + (20 + 3 + 64)
    EXPECT_EQ(output.GetBytes().size(), 4u + 40u + 87u);
    TsgSmartPointer<TsgShaderConstants> spRead = new TsgShaderConstants;
    // Put in beforehand to show that reading replaces the contents and does not append to them.
    spRead->AddConstant("old", 0, 1, TsgShaderConst::USER, 0);
    TsgBinaryInput input(output.GetBytes().data(), output.GetBytes().size());
    ASSERT_TRUE(spRead->ReadFile(input));
    ASSERT_EQ(spRead->GetCount(), 2u);
    EXPECT_FALSE(spRead->FindConstant("old"));
    TsgSmartPointer<TsgShaderConst> spMvp = spRead->FindConstant("mvp");
    ASSERT_TRUE(spMvp);
    EXPECT_EQ(spMvp->GetTypeOption(), 2);
    EXPECT_FLOAT_EQ(spMvp->GetData()[15], 15.25f);
    EXPECT_FLOAT_EQ(spRead->GetConstant(0)->GetData()[2], 3.0f);
}

TEST(TsgShaderConstants, MalformedFileBlocksFailWithoutReadingPastTheEnd)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    TsgBinaryOutput output;
    spList->WriteFile(output);
    const std::vector<std::uint8_t>& aGood = output.GetBytes();

    struct Case {
        const char* sWhat;
        std::vector<std::uint8_t> aBytes;
    };
    std::vector<Case> aCases;
    // The cuts fall before the count, inside it, inside the fixed numbers of the first constant,
    // and one byte before the end. In the last case "tint" can be read completely, yet the list
    // must end up empty: a failed read keeps no part.
    for (std::size_t uCut : {std::size_t{0}, std::size_t{3}, std::size_t{20}, aGood.size() - 1}) {
        aCases.push_back({"truncated", {aGood.begin(), aGood.begin() + static_cast<std::ptrdiff_t>(uCut)}});
    }
    StreamBytes kHugeCount;
    // Announces 2147483647 constants with no byte behind the count.
    kHugeCount.U32(0x7fffffff);
    aCases.push_back({"huge count", kHugeCount.bytes()});
    StreamBytes kNegativeSize;
    kNegativeSize.U32(1).I32(0).I32(-1).I32(3).I32(0).U32(0);
    aCases.push_back({"negative size", kNegativeSize.bytes()});
    StreamBytes kLongName;
    // The name claims 1000 bytes where two follow, so its length has to be checked against what is
    // left before it is read.
    kLongName.U32(1).I32(0).I32(0).I32(3).I32(0).U32(1000).Raw("ab", 2);
    aCases.push_back({"name past the end", kLongName.bytes()});

    for (const Case& c : aCases) {
        TsgSmartPointer<TsgShaderConstants> spRead = new TsgShaderConstants;
        TsgBinaryInput input(c.aBytes.data(), c.aBytes.size());
        EXPECT_FALSE(spRead->ReadFile(input)) << c.sWhat;
        EXPECT_EQ(spRead->GetCount(), 0u) << c.sWhat;
    }
}

TEST(TsgShaderConstants, StreamWithImpossibleSizeFailsTheLoad)
{
    StreamBytes kBytes;
    // 0x10000000 registers of 16 bytes make 2^32 bytes, which becomes 0 when multiplied in 32 bits
    // and would then seem to fit. Only one float follows.
    kBytes.TopLevel().Object("TsgShaderConst", 0x100).I32(0).I32(3).I32(0).Str("c").I32(0x10000000).F32(1.0f);
    TsgStream loader;
    EXPECT_FALSE(loader.LoadFromBuffer(0, kBytes.size(), kBytes.data()));
}

TEST(TsgShaderConstants, ListLinksOnlyToConstants)
{
    // The second entry points at the list itself: not a constant.
    StreamBytes kBytes;
    kBytes.Object("TsgShaderConst", 0x100).I32(4).I32(3).I32(0).Str("").I32(1).F32(1).F32(2).F32(3).F32(4);
    kBytes.TopLevel().Object("TsgShaderConstants", 0x200).U32(2).U32(0x100).U32(0x200);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, kBytes.size(), kBytes.data()));
    auto* pList = TsgObject::CastTo<TsgShaderConstants>(loader.GetObjectAt(0));
    ASSERT_NE(pList, nullptr);
    // The refused link still counts as an entry, an empty one, so the positions of the others stay
    // as they were saved.
    ASSERT_EQ(pList->GetCount(), 2u);
    ASSERT_TRUE(pList->GetConstant(0));
    EXPECT_EQ(pList->GetConstant(0)->GetRegister(), 4);
    EXPECT_FALSE(pList->GetConstant(1));
}

TEST(TsgShaderConstants, DebugTrees)
{
    TsgSmartPointer<TsgShaderConstants> spList = twoConstants();
    spList->SetName("set");
    TsgStringTreePtr pList = spList->BuildStringTree(true);
    ASSERT_EQ(pList->GetStringCount(), 2);
    EXPECT_STREQ(pList->GetString(0), "TsgShaderConstants <set>");
    EXPECT_STREQ(pList->GetString(1), "quantity = 2");
    // The first child is the base class part, so constant i is found at child i + 1.
    ASSERT_EQ(pList->GetChildCount(), 3);
    EXPECT_EQ(pList->GetChild(2)->GetObject(), spList->GetConstant(1).Get());

    TsgSmartPointer<TsgShaderConst> spConst = spList->GetConstant(0);
    // The object name and the constant's name are separate. The tree line below shows "tint", the
    // name of the constant.
    spConst->SetName("object name");
    TsgStringTreePtr pConst = spConst->BuildStringTree(true);
    std::vector<std::string> aLines;
    for (int i = 0; i < pConst->GetStringCount(); ++i) {
        aLines.emplace_back(pConst->GetString(i));
    }
    EXPECT_EQ(aLines, (std::vector<std::string>{"TsgShaderConst <tint>", "name = tint", "register = 5",
                                                "data = [1.00,2.00,3.00,4.00]", "size = 1", "type = 3",
                                                "type option = 0"}));
    TsgStringTreePtr pMatrix = spList->GetConstant(1)->BuildStringTree(true);
    EXPECT_STREQ(pMatrix->GetString(3), "data = [0.50,1.00,2.00,3.00], [4.00,5.00,6.00,7.00], "
                                        "[8.00,9.00,10.00,11.00], [12.00,13.00,14.00,15.25]");
}

TEST(TsgShaderConstants, DebugTreeOfALongConstantIsCut)
{
    TsgSmartPointer<TsgShaderConst> spConst = new TsgShaderConst("big", 0, 200, TsgShaderConst::USER, 0);
    TsgStringTreePtr pTree = spConst->BuildStringTree(true);
    const std::string sData = pTree->GetString(3);
    // 200 registers are 800 floats, far more text than the limit. The length is checked as a
    // range, 901 to 1031 characters, and not as an exact value, so the test leaves open at which
    // number the text is cut.
    EXPECT_LT(sData.size(), 1024u + 8u);
    EXPECT_GT(sData.size(), 900u);
}
