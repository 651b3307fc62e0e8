// The CgFX state against a recording effect: parameter binding, automatic
// semantics, pushes of changed values, host data and the effect lookup.
#include "engine/render/tsg_cgfx_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cgfx_fakes.h"
#include "engine/core/tsg_host_context.h"
#include "platform/debug_output.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/file_handle.h"

namespace {

// Collects debug output for as long as it lives. The hook is a plain function pointer, so the
// object itself travels as the user pointer. The destructor clears the hook instead of restoring
// an earlier one, so two captures must not overlap.
struct DebugCapture {
    DebugCapture() { dusk_set_debug_output_hook(&DebugCapture::hook, this); }
    ~DebugCapture() { dusk_set_debug_output_hook(nullptr, nullptr); }
    static void hook(const char* sText, void* pUser) { static_cast<DebugCapture*>(pUser)->m_sText += sText; }
    std::string m_sText;
};

// A file whose importable leads to the recording effect. The members point at each other, so their
// order matters: the effect is built before the importable that takes its address and is destroyed
// last. Tests declare this before the state, which then goes away while the file still exists.
struct EffectFile {
    EffectFile() : importable(&effect) { file.set_importable(&importable); }
    RecordingCgFXEffect effect;
    FakeCgFXImportable importable;
    FileHandleC file;
};

// Sets the flag that makes the state active, a name and the file; pFile may be null for a state
// whose file comes later or not at all.
TsgSmartPointer<TsgCgFXState> ActiveState(FileHandleC* pFile)
{
    TsgSmartPointer<TsgCgFXState> spState = new TsgCgFXState;
    spState->SetFlag(1);
    spState->SetName("effect.fx");
    spState->SetEffectFile(pFile);
    return spState;
}

// Counts up from fFirst and then overwrites m(3, 0) to m(3, 3) with 0, 0, 0, 1. The other elements
// all differ, so a transposed matrix or a product in the wrong order does not compare equal.
TsgMatrix4f Numbered(float fFirst)
{
    TsgMatrix4f m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = fFirst + static_cast<float>(i);
    }
    m(3, 0) = m(3, 1) = m(3, 2) = 0.0f;
    m(3, 3) = 1.0f;
    return m;
}

TEST(TsgCgFXState, BindsTheParametersItUnderstandsAndRecognisesSemantics)
{
    EffectFile fx;
    // The second argument is the index used for binders, slots and IDs further down, the third the
    // semantic and the last the size in bytes.
    fx.effect.Add("world", 0, "World", 3, 4, 4, 0, 0, 64);
    fx.effect.Add("tint", 1, nullptr, 3, 4, 0, 0, 0, 16);
    fx.effect.Add("m34", 2, "WorldT", 3, 3, 4, 0, 0, 48);
    fx.effect.Add(nullptr, 3, nullptr, 9, 1, 0, 0, 0, 4);
    // Since a later parameter takes over a slot, WORLD staying at 0 below shows that the semantic
    // is matched with its case: "world" at index 4 would otherwise have won.
    fx.effect.Add("lower", 4, "world", 3, 4, 4, 0, 0, 64);
    fx.effect.Add("view a", 5, "View", 3, 4, 4, 0, 0, 64);
    fx.effect.Add("view b", 6, "View", 3, 4, 4, 0, 0, 64);
    fx.effect.Add("bytes", 7, nullptr, 1, 3, 3, 0, 0, 9);
    fx.effect.Add("floats", 8, nullptr, 3, 3, 3, 0, 0, 36);
    fx.effect.Add("blob", 9, nullptr, 5, 7, 5, 0, 0, 10);
    fx.effect.Add("single", 10, "EyePos", 2, 1, 1, 1, 1, 4);
    DebugCapture capture;
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(&fx.file);
    ASSERT_EQ(spState->GetEffect(), &fx.effect);
    // Two of the eleven parameters are refused, which still counts as a successful bind.
    EXPECT_TRUE(spState->bindCgFXParameters());

    // Refused parameters keep a null entry, so binder index and parameter index stay equal.
    EXPECT_EQ(spState->GetBinderCount(), 11u);
    EXPECT_EQ(spState->GetBinder(2), nullptr) << "a 3 x 4 matrix";
    EXPECT_EQ(spState->GetBinder(3), nullptr) << "base type 9";
    EXPECT_NE(capture.m_sText.find("Unknown dimension of CgFX parameter m34:WorldT !\n"), std::string::npos)
        << capture.m_sText;
    EXPECT_NE(capture.m_sText.find("Unknown CgFX parameter Unknown:Unknown !\n"), std::string::npos);
    // Storage is rounded up to whole four-byte words: 3 x 3 single bytes are 9 and take 12, the
    // 10-byte block also takes 12, while 36 and 4 are multiples already.
    EXPECT_EQ(spState->GetBinder(7)->GetStorageSize(), 12u);
    EXPECT_EQ(spState->GetBinder(8)->GetStorageSize(), 36u);
    EXPECT_EQ(spState->GetBinder(9)->GetStorageSize(), 12u) << "a block keeps its byte size";
    EXPECT_EQ(spState->GetBinder(10)->GetStorageSize(), 4u);
    // Each binder starts from the effect's value.
    const auto* pTint = static_cast<const unsigned char*>(spState->GetBinder(1)->GetValue());
    EXPECT_EQ(pTint[5], 5);
    // Taking over the effect's own value is not a change, so it is not pushed straight back.
    EXPECT_FALSE(spState->GetBinder(1)->m_bChanged);

    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::WORLD), 0);
    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::WORLD + 1), -1) << "a refused parameter binds no slot";
    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::VIEW), 6) << "the later one wins";
    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::EYE_POS), 10) << "the semantic, whatever the shape";
    // The braces turn the enumerator into an int, because the elements of the list must share one
    // type and WORLD + 2 is already an int.
    for (int iSlot : {TsgCgFXState::WORLD + 2, int{TsgCgFXState::PROJECTION}}) {
        EXPECT_EQ(spState->GetAutomaticSlot(iSlot), -1);
    }

    // Parameter IDs are parameter indices.
    EXPECT_EQ(spState->FindExtraData(1).m_pAddress, spState->GetBinder(1)->GetValue());
    // Index 2 was refused and index 11 lies one past the last parameter; both give a null address.
    EXPECT_EQ(spState->FindExtraData(2).m_pAddress, nullptr);
    EXPECT_EQ(spState->FindExtraData(11).m_pAddress, nullptr);
}

TEST(TsgCgFXState, OnlyAutomaticValuesArePushedAndOnlyOnce)
{
    EffectFile fx;
    fx.effect.Add("world", 0, "World", 3, 4, 4, 0, 0, 64);
    // Without a semantic nothing fills this parameter from the host, so index 1 is missing from
    // the expected pushes.
    fx.effect.Add("tint", 1, nullptr, 3, 4, 0, 0, 0, 16);
    fx.effect.Add("wv", 2, "WorldView", 3, 4, 4, 0, 0, 64);
    fx.effect.Add("eye", 3, "EyePos", 3, 4, 0, 0, 0, 16);
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(&fx.file);
    spState->bindCgFXParameters();
    TsgHostContext context(TsgHostContext::KIND_FRAME);
    context.m_mWorld = Numbered(1.0f);
    context.m_mView = Numbered(100.0f);
    const float afEye[4] = {1, 2, 3, 1};
    std::memcpy(context.m_afCameraPosition, afEye, sizeof afEye);
    // Binding has already logged its reads of the effect; they are dropped so that just the pushes
    // are compared.
    fx.effect.m_aLog.clear();
    // UpdateMatrices fills the binders from the context and PushParameterValues sends those that
    // changed, in parameter order.
    spState->UpdateMatrices(&context);
    spState->PushParameterValues();
    EXPECT_EQ(fx.effect.m_aLog, (std::vector<std::string>{"set 0 64", "set 2 64", "set 3 16"}));
    ASSERT_EQ(fx.effect.m_aSetValues.size(), 3u);
    EXPECT_EQ(std::memcmp(fx.effect.m_aSetValues[0].data(), context.m_mWorld.m, 64), 0);
    // Matrix products do not commute, so world x view would give other bytes here.
    const TsgMatrix4f mWorldView = context.m_mView * context.m_mWorld;
    EXPECT_EQ(std::memcmp(fx.effect.m_aSetValues[1].data(), mWorldView.m, 64), 0) << "view x world";
    EXPECT_EQ(std::memcmp(fx.effect.m_aSetValues[2].data(), afEye, 16), 0);
    fx.effect.m_aLog.clear();
    // With no UpdateMatrices in between, this shows that the first push cleared the change marks.
    spState->PushParameterValues();
    EXPECT_TRUE(fx.effect.m_aLog.empty()) << "nothing changed since";
}

TEST(TsgCgFXState, FileArrivingAfterTheHostDataBindsAtTheFirstDraw)
{
    EffectFile fx;
    fx.effect.Add("world", 0, "World", 3, 4, 4, 0, 0, 64);
    // As after a document load: host data read without a file, the file
    // patched in afterwards.
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(nullptr);
    // There is no effect to bind yet, and this attempt must not count as done: otherwise the WORLD
    // slot would stay at -1 and nothing would be pushed below.
    spState->bindCgFXParameters();
    spState->SetEffectFile(&fx.file);
    TsgHostContext context(TsgHostContext::KIND_FRAME);
    context.m_mWorld = Numbered(1.0f);
    spState->UpdateMatrices(&context);
    spState->PushParameterValues();
    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::WORLD), 0);
    ASSERT_EQ(fx.effect.m_aSetValues.size(), 1u);
    EXPECT_EQ(std::memcmp(fx.effect.m_aSetValues[0].data(), context.m_mWorld.m, 64), 0);
    // Bound once: later draws keep the binders.
    fx.effect.m_aLog.clear();
    // A second bind would read the parameter again and log "get 0 64", which the count of 0 rules
    // out.
    spState->UpdateMatrices(&context);
    EXPECT_EQ(std::count(fx.effect.m_aLog.begin(), fx.effect.m_aLog.end(), "get 0 64"), 0);
}

TEST(TsgCgFXState, SmallParameterWithAMatrixSemanticTakesWhatFits)
{
    EffectFile fx;
    // The semantic asks for a 64-byte matrix but the parameter has room for 8 bytes. The copy has
    // to stop at the parameter's size or it would run past the binder's storage.
    fx.effect.Add("tiny", 0, "Projection", 3, 2, 0, 0, 0, 8);
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(&fx.file);
    spState->bindCgFXParameters();
    TsgHostContext context(TsgHostContext::KIND_FRAME);
    context.m_mProjection = Numbered(1.0f);
    spState->UpdateMatrices(&context);
    spState->PushParameterValues();
    ASSERT_EQ(fx.effect.m_aSetValues.size(), 1u);
    EXPECT_EQ(fx.effect.m_aSetValues[0].size(), 8u);
}

TEST(TsgCgFXState, NoEffectMeansNothingChanges)
{
    EffectFile fx;
    fx.effect.Add("world", 0, "World", 3, 4, 4, 0, 0, 64);
    // Inactive, no file, an importable of another kind, a failing count.
    TsgSmartPointer<TsgCgFXState> spInactive = ActiveState(&fx.file);
    spInactive->SetFlag(0);
    EXPECT_EQ(spInactive->GetEffect(), nullptr);
    TsgSmartPointer<TsgCgFXState> spNoFile = ActiveState(nullptr);
    EXPECT_EQ(spNoFile->GetEffect(), nullptr);
    // This file has no importable set at all, which must end in a null effect and not in a call
    // through a null pointer.
    FileHandleC emptyFile;
    TsgSmartPointer<TsgCgFXState> spEmpty = ActiveState(&emptyFile);
    EXPECT_EQ(spEmpty->GetEffect(), nullptr);
    fx.effect.m_bCountFails = true;
    TsgSmartPointer<TsgCgFXState> spFailing = ActiveState(&fx.file);
    // A failing parameter count is not reported as a failed bind: the result is still true, with
    // no binders and the slots unset.
    EXPECT_TRUE(spFailing->bindCgFXParameters());
    EXPECT_EQ(spFailing->GetBinderCount(), 0u);
    EXPECT_EQ(spFailing->GetAutomaticSlot(TsgCgFXState::WORLD), -1);
}

// The host chunk: one little-endian word, the file's save index or -1.
std::vector<std::uint8_t> HostBytes(TsgCgFXState& state)
{
    MemChunkWriterC writer;
    EXPECT_EQ(writer.open("CGFX", 4), 0);
    writer.begin_chunk(0x77, 1);
    // The state writes into a chunk that the caller has opened. What surrounds its data is the
    // same for each state, so the tests can compare whole buffers.
    EXPECT_EQ(state.SaveHostData(&writer), 0);
    writer.end_chunk();
    writer.close();
    return writer.bytes();
}

TEST(TsgCgFXState, HostChunkIsTheFileWordAndAnInactiveStateHasNone)
{
    EffectFile fx;
    fx.file.set_save_index(5);
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(&fx.file);
    TsgSmartPointer<TsgCgFXState> spNoFile = ActiveState(nullptr);
    TsgSmartPointer<TsgCgFXState> spInactive = ActiveState(&fx.file);
    spInactive->SetFlag(0);
    const std::vector<std::uint8_t> aWithFile = HostBytes(*spState);
    const std::vector<std::uint8_t> aWithout = HostBytes(*spNoFile);
    const std::vector<std::uint8_t> aInactive = HostBytes(*spInactive);
    // The inactive state adds nothing to the chunk, so the difference in size is exactly the one
    // word.
    ASSERT_EQ(aWithFile.size(), aInactive.size() + 4);
    // Nothing follows the word when the chunk is closed, so it is the last four bytes: index 5
    // gives 5, 0, 0, 0 and -1 gives four times 0xFF.
    const std::vector<std::uint8_t> aWord(aWithFile.end() - 4, aWithFile.end());
    EXPECT_EQ(aWord, (std::vector<std::uint8_t>{5, 0, 0, 0}));
    const std::vector<std::uint8_t> aNone(aWithout.end() - 4, aWithout.end());
    EXPECT_EQ(aNone, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    // Reading the word queues the file patch of the effect-file field.
    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(aWithFile.data(), static_cast<std::uint32_t>(aWithFile.size()), "CGFX", 4), 0);
    ASSERT_EQ(reader.open_chunk(), 0);
    TsgSmartPointer<TsgCgFXState> spLoaded = ActiveState(nullptr);
    EXPECT_EQ(spLoaded->LoadHostData(&reader), 0);
    ASSERT_EQ(reader.get_file_patch_count(), 1);
    EXPECT_EQ(reader.get_file_patch_index(0), 5);

    // The same bytes, which do hold a word, are given to the inactive state. That no patch is
    // queued shows that its own flag decides, not the content of the chunk.
    MemChunkReaderC inactiveReader;
    ASSERT_EQ(inactiveReader.open_memory(aWithFile.data(), static_cast<std::uint32_t>(aWithFile.size()), "CGFX", 4), 0);
    ASSERT_EQ(inactiveReader.open_chunk(), 0);
    EXPECT_EQ(spInactive->LoadHostData(&inactiveReader), 0);
    EXPECT_EQ(inactiveReader.get_file_patch_count(), 0);
}

// A document file list that knows the effect file by its name.
class EffectFileList : public HostFileListI {
public:
    // Returns the one file whatever name is asked for and records the request, so the test checks
    // the name and super class afterwards.
    FileHandleC* find_file(const char* sName, const ClassIdC&, const SuperClassIdC& superClassId) override
    {
        m_sAsked = sName;
        m_uSuperClass = superClassId.get_value();
        return m_pFile;
    }
    FileHandleC* m_pFile = nullptr;
    std::string m_sAsked;
    std::uint32_t m_uSuperClass = 0;
};

TEST(TsgCgFXState, FindsItsFileByNameAndBindsAtOnce)
{
    EffectFile fx;
    fx.effect.Add("world", 0, "World", 3, 4, 4, 0, 0, 64);
    EffectFileList files;
    files.m_pFile = &fx.file;
    TsgHostContext context(&files, nullptr);
    TsgSmartPointer<TsgCgFXState> spState = ActiveState(nullptr);
    // The name is cut after ".fx" before the lookup, so "shiny.fx.extra" is asked for as
    // "shiny.fx".
    spState->SetName("shiny.fx.extra");
    EXPECT_EQ(spState->ResolveHostFiles(&context), 0);
    EXPECT_EQ(files.m_sAsked, "shiny.fx");
    EXPECT_EQ(files.m_uSuperClass, CgFXImportableI::CGFX_SUPER_CLASS);
    EXPECT_EQ(spState->GetEffectFile(), &fx.file);
    // The slot is filled without a bindCgFXParameters call or a draw: finding the file binds its
    // parameters too.
    EXPECT_EQ(spState->GetAutomaticSlot(TsgCgFXState::WORLD), 0);
    std::vector<FileHandleC*> aFiles;
    spState->CollectHostFiles(aFiles);
    EXPECT_EQ(aFiles, (std::vector<FileHandleC*>{&fx.file}));

    // The list would hand out its file for any name, so the result 1 comes from the missing name
    // and not from a failed search.
    TsgSmartPointer<TsgCgFXState> spUnnamed = new TsgCgFXState;
    spUnnamed->SetFlag(1);
    EXPECT_EQ(spUnnamed->ResolveHostFiles(&context), 1);
}

}  // namespace
