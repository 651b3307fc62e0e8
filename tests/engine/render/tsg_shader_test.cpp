/*
 * Tests vertex and pixel shader objects: their defaults and casts, the object stream, the separate
 * binary file format, the release call to renderers and the debug tree. A shader has two program
 * slots, each with a source, a version and a renderer value, plus an optional constants list. The
 * helpers build one filled vertex shader, move raw bytes to and from temporary files and run a
 * single save and load. Stream tests go through TsgStream with linked objects, while file tests
 * use Write and Read or SaveFile and the load functions, whose format carries no renderer values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/tsg_binary_file.h"
#include "engine/render/tsg_shader.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

const char* const VERTEX_PROGRAM = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";

// Each hint gets its own value, so a swapped pair shows up: vertex 0, normal 2, color 3, and
// texture coordinates 8 to 15 with unit 2 turned to -1. Slot 0 gets a program and slot 1 stays
// empty. The constant "tint" sits in register 3 with four floats.
TsgSmartPointer<TsgVertexShader> vertexShader()
{
    TsgSmartPointer<TsgShaderConstants> spConstants = new TsgShaderConstants;
    const float afTint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    spConstants->AddConstant("tint", 3, 1, TsgShaderConst::CONSTANT, 0, afTint);
    TsgSmartPointer<TsgVertexShader> spShader =
        new TsgVertexShader(spConstants.Get(), 0, 2, 3, {8, 9, -1, 11, 12, 13, 14, 15});
    spShader->SetProgram(0, VERTEX_PROGRAM, TsgShader::VERTEX_PROGRAM_LEVEL);
    return spShader;
}

// The random seed and the address of the parameter go in front of the name to make clashes between
// runs less likely, though neither is sure to be unique. sName comes last, which keeps its
// extension. The caller creates the file and has to remove it.
std::string tempPath(const char* sName)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                      "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&sName)) +
                                                      sName))
        .string();
}

// Opening with "wb" cuts an existing file to zero length, so one path can serve several cases in
// turn. ASSERT needs a function that returns void and leaves just this helper, so the caller
// carries on after a failed open.
void writeBytes(const std::string& sPath, const std::vector<std::uint8_t>& aBytes)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    // An empty vector may give a null data pointer, so the write is skipped and the file stays at
    // zero bytes.
    if (!aBytes.empty()) {
        std::fwrite(aBytes.data(), 1, aBytes.size(), pFile);
    }
    std::fclose(pFile);
}

std::vector<std::uint8_t> readBytes(const std::string& sPath)
{
    std::vector<std::uint8_t> aBytes;
    // ASSERT cannot be used in a function that returns a value, so after a failed read the caller
    // still gets the vector and must check its size before indexing.
    EXPECT_TRUE(TsgBinaryInput::ReadFile(sPath.c_str(), aBytes));
    return aBytes;
}

// Save and load once: a shader holding renderer data does not save the same
// bytes again after loading, so the plain round trip does not apply.
TsgSmartPointer<TsgObject> roundTripWithRendererData(TsgObject* pObject)
{
    TsgStream saver;
    saver.Insert(pObject);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(saver.SaveToBuffer(aBytes));
    // One top-level object means one marker on top of the streamed size.
    EXPECT_EQ(aBytes.size(), saver.GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE);
    TsgStream loader;
    if (!loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()) ||
        loader.GetObjectCount() != 1) {
        ADD_FAILURE() << "the saved bytes do not load";
        return {};
    }
    // The returned smart pointer takes its own reference, so the object outlives the local loader.
    return loader.GetObjectAt(0);
}

}  // namespace

TEST(TsgShader, NewShadersNeedALevelNoRendererHas)
{
    TsgSmartPointer<TsgPixelShader> spPixel = new TsgPixelShader;
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    for (TsgShader* p : {static_cast<TsgShader*>(spPixel.Get()), static_cast<TsgShader*>(spVertex.Get())}) {
        EXPECT_EQ(p->GetVersion(0), 11);
        EXPECT_EQ(p->GetVersion(1), 11);
        // The bound matters more than the number: an empty slot must ask for more than the
        // fragment program level.
        EXPECT_GT(p->GetVersion(0), TsgShader::FRAGMENT_PROGRAM_LEVEL);
        EXPECT_EQ(p->GetRendererData(0), 0u);
        EXPECT_EQ(p->GetProgram(0), nullptr);
        EXPECT_FALSE(p->GetConstants());
    }
    EXPECT_EQ(spVertex->GetShaderType(), 1);
    EXPECT_EQ(spPixel->GetShaderType(), 2);
}

TEST(TsgShader, ConcreteShadersAreNotTypedAsTheAbstractShader)
{
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    // A C++ upcast would succeed here, but CastTo gives null for the abstract base and finds the
    // object under its concrete type.
    EXPECT_EQ(TsgObject::CastTo<TsgShader>(spVertex.Get()), nullptr);
    EXPECT_EQ(TsgObject::CastTo<TsgVertexShader>(spVertex.Get()), spVertex.Get());
    const TsgStreamFactoryEntry* pAbstract = findStreamFactory("TsgShader");
    ASSERT_NE(pAbstract, nullptr);
    // The type is registered by name, yet calling m_pDefault gives no object, so its callers have
    // to expect null. The same holds for the pixel shader below.
    EXPECT_EQ(pAbstract->m_pDefault(), nullptr);
    const TsgStreamFactoryEntry* pPixel = findStreamFactory("TsgPixelShader");
    ASSERT_NE(pPixel, nullptr);
    EXPECT_EQ(pPixel->m_pDefault(), nullptr);
}

TEST(TsgShader, StreamRoundTripForgetsTheRendererProgram)
{
    TsgSmartPointer<TsgVertexShader> spShader = vertexShader();
    spShader->SetProgram(1, "!!ARBvp1.0\nEND\n", 7);
    // A fresh shader also starts at 0, so both slots need nonzero values to show that loading
    // clears them.
    spShader->SetRendererData(0, 17);
    spShader->SetRendererData(1, 3);
    spShader->SetName("wave");
    TsgSmartPointer<TsgObject> spLoaded = roundTripWithRendererData(spShader.Get());
    auto* pShader = TsgObject::CastTo<TsgVertexShader>(spLoaded.Get());
    ASSERT_NE(pShader, nullptr);
    EXPECT_STREQ(pShader->GetProgram(0), VERTEX_PROGRAM);
    // 9 is what VERTEX_PROGRAM_LEVEL stored in slot 0, while slot 1 keeps the 7 passed by hand.
    EXPECT_EQ(pShader->GetVersion(0), 9);
    EXPECT_STREQ(pShader->GetProgram(1), "!!ARBvp1.0\nEND\n");
    EXPECT_EQ(pShader->GetVersion(1), 7);
    EXPECT_EQ(pShader->GetRendererData(0), 0u);
    EXPECT_EQ(pShader->GetRendererData(1), 0u);
    EXPECT_EQ(pShader->GetTexCoordHint(2), -1);
    EXPECT_EQ(pShader->GetHint(TsgVertexShader::NORMAL), 2);
    EXPECT_EQ(pShader->GetTexCoordHint(7), 15);
    ASSERT_TRUE(pShader->GetConstants());
    ASSERT_TRUE(pShader->GetConstants()->FindConstant("tint"));
    EXPECT_FLOAT_EQ(pShader->GetConstants()->FindConstant("tint")->GetData()[1], 0.5f);
}

TEST(TsgShader, PixelShaderRoundTripAndSizes)
{
    TsgSmartPointer<TsgPixelShader> spShader = new TsgPixelShader;
    spShader->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
    EXPECT_EQ(savedSize(spShader.Get()), spShader->GetStreamedSize());
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader;
    spVertex->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
    // Both shaders hold the same program, so two things differ: the type name, one character
    // longer for the vertex shader, and its 11 hints of 4 bytes each, which make 44. The vertex
    // shader is thus 45 bytes larger.
    EXPECT_EQ(spVertex->GetStreamedSize(), spShader->GetStreamedSize() - std::strlen("TsgPixelShader") +
                                               std::strlen("TsgVertexShader") + 44);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spShader.Get());
    auto* pLoaded = TsgObject::CastTo<TsgPixelShader>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_STREQ(pLoaded->GetProgram(0), "!!ARBfp1.0\nEND\n");
    EXPECT_EQ(pLoaded->GetProgram(1), nullptr);
}

TEST(TsgShader, ShaderLinksOnlyToAConstantsList)
{
    StreamBytes kBytes;
    // The object at address 0x100 is a single constant, not a constants list.
    kBytes.TopLevel().Object("TsgShaderConst", 0x100).I32(0).I32(3).I32(0).Str("").I32(0);
    // In order: source and version of slot 0, the same for slot 1, the two renderer values 5 and
    // 6, then the constants link. That link leads to an object that exists but has the wrong type,
    // so it must end up empty without failing the load.
    kBytes.TopLevel().Object("TsgPixelShader", 0x200).Str("x").I32(10).Str("").I32(11).U32(5).U32(6).U32(0x100);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, kBytes.size(), kBytes.data()));
    auto* pShader = TsgObject::CastTo<TsgPixelShader>(loader.GetObjectAt(1));
    ASSERT_NE(pShader, nullptr);
    EXPECT_FALSE(pShader->GetConstants());
    // The record holds 5 here, but loading drops renderer values.
    EXPECT_EQ(pShader->GetRendererData(0), 0u);
    EXPECT_STREQ(pShader->GetProgram(0), "x");
}

TEST(TsgShader, SlotOneAloneWritesOneRecordAndReadsBack)
{
    TsgSmartPointer<TsgPixelShader> spShader = new TsgPixelShader;
    spShader->SetProgram(1, "abc", 10);
    TsgBinaryOutput output;
    spShader->Write(output);
    StreamBytes kExpected;
    // Empty slots are left out, so there is one record: slot 1, source length 3, the characters
    // without a terminator and version 10. The last zero is the constants count, written even
    // though the shader has no list. In all, 23 bytes.
    kExpected.U32(1).U32(1).U32(3).Raw("abc", 3).I32(10).U32(0);
    EXPECT_EQ(output.GetBytes(), kExpected.bytes());

    TsgSmartPointer<TsgPixelShader> spRead = new TsgPixelShader;
    // Slot 0 is filled first to show that Read resets a slot the data does not name: no source,
    // version 11.
    spRead->SetProgram(0, "old", 9);
    TsgBinaryInput input(output.GetBytes().data(), output.GetBytes().size());
    ASSERT_TRUE(spRead->Read(input));
    EXPECT_EQ(spRead->GetProgram(0), nullptr);
    EXPECT_EQ(spRead->GetVersion(0), 11);
    EXPECT_STREQ(spRead->GetProgram(1), "abc");
    EXPECT_EQ(spRead->GetVersion(1), 10);
    // Reading gives a shader without constants an empty list.
    ASSERT_TRUE(spRead->GetConstants());
    EXPECT_EQ(spRead->GetConstants()->GetCount(), 0u);
}

TEST(TsgShader, VertexShaderFileRoundTrip)
{
    TsgSmartPointer<TsgVertexShader> spShader = vertexShader();
    const std::string sPath = tempPath("wave.vsh");
    spShader->SaveFile(sPath.c_str());
    const std::vector<std::uint8_t> aBytes = readBytes(sPath);
    // Hints first: 11 words, then one program record.
    ASSERT_GE(aBytes.size(), 48u);
    // Words 0 to 2 are the vertex, normal and color hints, 3 to 10 the eight texture coordinate
    // hints, and 11 the program count. Index 5 is therefore unit 2, the one set to -1. The bytes
    // are copied as they are, so the checks expect the file to use the byte order of the host.
    std::int32_t aiHead[12];
    std::memcpy(aiHead, aBytes.data(), sizeof(aiHead));
    EXPECT_EQ(aiHead[1], 2);
    EXPECT_EQ(aiHead[5], -1);
    EXPECT_EQ(aiHead[11], 1);

    TsgSmartPointer<TsgVertexShader> spLoaded = loadVertexShaderFile(sPath.c_str());
    std::filesystem::remove(sPath);
    ASSERT_TRUE(spLoaded);
    EXPECT_STREQ(spLoaded->GetProgram(0), VERTEX_PROGRAM);
    EXPECT_EQ(spLoaded->GetVersion(0), 9);
    EXPECT_EQ(spLoaded->GetTexCoordHint(0), 8);
    EXPECT_EQ(spLoaded->GetTexCoordHint(2), -1);
    ASSERT_TRUE(spLoaded->GetConstants());
    TsgSmartPointer<TsgShaderConst> spTint = spLoaded->GetConstants()->FindConstant("tint");
    ASSERT_TRUE(spTint);
    EXPECT_EQ(spTint->GetRegister(), 3);
    EXPECT_FLOAT_EQ(spTint->GetData()[3], 1.0f);
}

TEST(TsgShader, BadShaderFilesLoadNothing)
{
    EXPECT_EQ(loadPixelShaderFile("/nonexistent/dir/none.psh"), nullptr);
    EXPECT_EQ(loadVertexShaderFile(nullptr), nullptr);

    TsgSmartPointer<TsgPixelShader> spShader = new TsgPixelShader;
    spShader->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
    TsgBinaryOutput output;
    spShader->Write(output);
    const std::vector<std::uint8_t>& aGood = output.GetBytes();

    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> aCases;
    aCases.push_back({"empty", {}});
    // The good file has 31 bytes: 12 for count, slot and length, 15 for the source, then 4 each
    // for the version and the constants count. Cutting at 14 leaves two characters of the source.
    aCases.push_back({"cut in the source", {aGood.begin(), aGood.begin() + 14}});
    // The program record is whole here and just the constants count is gone, yet the read must
    // fail and leave both slots empty.
    aCases.push_back({"no constants block", {aGood.begin(), aGood.end() - 4}});
    StreamBytes kSlot;
    // Slots run from 0 to 1, so an otherwise complete record for slot 2 is refused.
    kSlot.U32(1).U32(2).U32(1).Raw("x", 1).I32(10).U32(0);
    aCases.push_back({"slot 2", kSlot.bytes()});
    StreamBytes kLength;
    // This is the largest 32-bit value: adding an offset to it in 32 bits would wrap round to a
    // small number that seems to fit.
    kLength.U32(1).U32(0).U32(0xFFFFFFFF).Raw("x", 1).I32(10).U32(0);
    aCases.push_back({"length past the end", kLength.bytes()});
    StreamBytes kCount;
    kCount.U32(0x40000000).U32(0);
    aCases.push_back({"huge program count", kCount.bytes()});

    const std::string sPath = tempPath("bad.psh");
    for (const auto& [sWhat, aBytes] : aCases) {
        writeBytes(sPath, aBytes);
        EXPECT_EQ(loadPixelShaderFile(sPath.c_str()), nullptr) << sWhat;
        // The same bytes also go straight into Read, because the null from the load function
        // cannot show what state a failed read leaves behind.
        TsgBinaryInput input(aBytes.data(), aBytes.size());
        TsgSmartPointer<TsgPixelShader> spRead = new TsgPixelShader;
        EXPECT_FALSE(spRead->Read(input)) << sWhat;
        EXPECT_EQ(spRead->GetProgram(0), nullptr) << sWhat;
        EXPECT_EQ(spRead->GetProgram(1), nullptr) << sWhat;
    }
    std::filesystem::remove(sPath);
}

TEST(TsgShader, SaveFileToAnUnwritablePathWritesNothing)
{
    TsgSmartPointer<TsgPixelShader> spShader = new TsgPixelShader;
    spShader->SaveFile("/nonexistent/dir/out.psh");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/dir/out.psh"));
}

TEST(TsgShader, DestroyedShaderIsReleasedByEveryLiveRenderer)
{
    // Both renderers are declared outside the inner block, so they are alive when the shader dies
    // at its end.
    FakeRenderer kFirst;
    FakeRenderer kSecond;
    TsgPixelShader* pShader = nullptr;
    {
        TsgSmartPointer<TsgPixelShader> spShader = new TsgPixelShader;
        // Kept for comparing addresses. The object is gone after the block, so this pointer must
        // not be dereferenced.
        pShader = spShader.Get();
    }
    for (FakeRenderer* p : {&kFirst, &kSecond}) {
        // This has to be an ASSERT, as calling back() on an empty list below would be undefined.
        ASSERT_EQ(p->Count("ReleaseShader"), 1);
        EXPECT_EQ(p->m_aCalls.back().m_pArg, pShader);
    }
}

TEST(TsgShader, DebugTrees)
{
    TsgSmartPointer<TsgVertexShader> spShader = vertexShader();
    spShader->SetName("wave");
    TsgStringTreePtr pTree = spShader->BuildStringTree(true);
    std::vector<std::string> aLines;
    for (int i = 0; i < pTree->GetStringCount(); ++i) {
        aLines.emplace_back(pTree->GetString(i));
    }
    EXPECT_EQ(aLines, (std::vector<std::string>{"TsgVertexShader <wave>", "vertex register hint = 0",
                                                "normal register hint = 2", "color register hint = 3",
                                                "texcoord register hint = 8,9,-1,11,12,13,14,15"}));
    ASSERT_EQ(pTree->GetChildCount(), 1);
    // The hints belong to the outer node, while the programs sit one level down in child 0, which
    // is expanded before its strings are read.
    ASSERT_TRUE(pTree->ExpandChild(0));
    TsgStringTree* pShader = pTree->GetChild(0);
    ASSERT_EQ(pShader->GetStringCount(), 6);
    EXPECT_STREQ(pShader->GetString(0), "TsgVertexShader <wave>");
    EXPECT_STREQ(pShader->GetString(1), "program[0] version = 9");
    EXPECT_EQ(std::string(pShader->GetString(2)), std::string("program[0] source = ") + VERTEX_PROGRAM);
    // Slot 1 was never set, so it shows the default version and NONE in place of a source.
    EXPECT_STREQ(pShader->GetString(3), "program[1] version = 11");
    EXPECT_STREQ(pShader->GetString(4), "program[1] source = NONE");
    EXPECT_STREQ(pShader->GetString(5), "user data = [   ,    ,    ,    ,    ,    ,    ,    ]");
    ASSERT_EQ(pShader->GetChildCount(), 2);
    EXPECT_EQ(pShader->GetChild(1)->GetObject(), spShader->GetConstants().Get());
}
