/*
 * Tests how document objects copy themselves, take snapshots and hand those to an undo recorder.
 * The sample object owns one int and frees it unless it has a source, which marks it as a snapshot
 * sharing the int of a live object. A duplicate therefore has its own int, while a clone points at
 * the original's. The recorder owns the snapshots it is given and releases them in its destructor.
 */
#include <vector>

#include <gtest/gtest.h>

#include "player/sdk/doc_object.h"
#include "player/sdk/undo_recorder.h"

namespace {

int g_iDestroyed = 0;

// A document object that owns one sub-object, as the model's classes do:
// it releases it only when it is live (has no source).
class NoteC : public DocObjectI {
public:
    NoteC() = default;
    explicit NoteC(int value) : m_pValue(new int(value)) {}
    ~NoteC() override
    {
        ++g_iDestroyed;
        // With a source set, the int belongs to the live object, and deleting it here would free
        // it twice.
        if (!m_pSource)
            delete m_pValue;
    }

    DataObjectI* create() override { return new NoteC; }
    // The shell starts with a source and no value, so it can be destroyed without freeing
    // anything.
    DocObjectI* create_from(DocObjectI* source) override
    {
        NoteC* shell = new NoteC;
        shell->set_source(source);
        return shell;
    }
    void copy(const DocObjectI* other) override
    {
        const NoteC* o = static_cast<const NoteC*>(other);
        delete m_pValue;
        m_pValue = o->m_pValue ? new int(*o->m_pValue) : nullptr;
    }
    // Takes over the pointer, not the int, so both objects then share one value.
    void restore(const DocObjectI* other) override
    {
        m_pValue = static_cast<const NoteC*>(other)->m_pValue;
    }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }

    int* m_pValue = nullptr;
};

class RecordingUndoC : public UndoRecorderI {
public:
    ~RecordingUndoC() override
    {
        for (DocObjectI* s : m_aSnapshots)
            DataObjectI::release(s);
    }
    void record_snapshot(DocObjectI* snapshot) override { m_aSnapshots.push_back(snapshot); }
    void record_event(DocObjectI*, int) override {}

    std::vector<DocObjectI*> m_aSnapshots;
};

TEST(DocObject, DuplicateIsADeepCopyOfALiveObject)
{
    NoteC live(5);
    DocObjectI* copy = live.duplicate();
    NoteC* note = static_cast<NoteC*>(copy);
    ASSERT_NE(note->m_pValue, nullptr);
    EXPECT_NE(note->m_pValue, live.m_pValue);
    EXPECT_EQ(*note->m_pValue, 5);
    EXPECT_EQ(copy->get_source(), nullptr);
    // Frees the duplicate's own int; the live object must still read 5 afterwards.
    copy->release();
    EXPECT_EQ(*live.m_pValue, 5);
}

TEST(DocObject, CloneIsASnapshotSharingWhatTheLiveObjectOwns)
{
    NoteC live(7);
    DocObjectI* snapshot = live.clone();
    EXPECT_EQ(snapshot->get_source(), &live);
    EXPECT_EQ(static_cast<NoteC*>(snapshot)->m_pValue, live.m_pValue);
    snapshot->release();
    EXPECT_EQ(*live.m_pValue, 7);  // ASan would report a freed value here
}

TEST(DocObject, BeginEditRecordsASnapshotAndReturnsThePreviousRecorder)
{
    NoteC live(1);
    RecordingUndoC first, second;
    EXPECT_EQ(live.begin_edit(&first), nullptr);
    ASSERT_EQ(first.m_aSnapshots.size(), 1u);
    EXPECT_EQ(first.m_aSnapshots[0]->get_source(), &live);
    EXPECT_EQ(live.get_undo(), &first);

    // Switching recorders gives one new snapshot to the new recorder and none to the old, whose
    // count stays at 1.
    EXPECT_EQ(live.begin_edit(&second), &first);
    EXPECT_EQ(second.m_aSnapshots.size(), 1u);
    EXPECT_EQ(first.m_aSnapshots.size(), 1u);

    // Null ends recording: the previous recorder comes back and no snapshot is made.
    EXPECT_EQ(live.begin_edit(nullptr), &second);
    EXPECT_EQ(second.m_aSnapshots.size(), 1u);
    EXPECT_EQ(live.get_undo(), nullptr);
}

TEST(DataObject, ReleaseDestroysThroughTheVirtualDestructorAndAcceptsNull)
{
    DataObjectI::release(nullptr);
    // Other tests destroy notes too, so the count starts afresh here.
    g_iDestroyed = 0;
    DataObjectI* object = new NoteC(3);
    EXPECT_EQ(object->get_flag(), 1);
    DataObjectI::release(object);
    EXPECT_EQ(g_iDestroyed, 1);
}

}  // namespace
