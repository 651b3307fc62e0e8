/*
 * Checks how scene images share off-screen buffers, using the recording devices instead of a
 * display. An importer is linked to a scene file, and one initialize call brings a static table of
 * buffers up to date for the living importers; each then binds and updates through its index into
 * that table. Because the table is static, it outlasts a single test unless all importers are
 * destroyed. The tests follow it through sharing, reuse, failure and release, and finish with the
 * drawing sequence and the saved form.
 */
#include <gtest/gtest.h>

#include <climits>

#include "player/document/mem_chunk_writer.h"
#include "player/runtime/scene_image_buffers.h"
#include "player/runtime/scene_image_importer.h"
#include "player/sdk/chunk_reader.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/runtime/scene_fakes.h"
#include "tests/player/runtime/scene_test_support.h"

namespace {

TEST(SceneBufferSide, RoundsToTheNearerPowerOfTwoAfterClampingToTheTextureLimit)
{
    struct Case {
        int n;
        int max;
        int side;
    };
    // Values of zero and below give 1, and values above the limit end at the limit when that is a
    // power of two. The step from 512 up to 1024 lies between 600 and 700, not halfway at 768.
    // With a limit of 2000, 1600 gives 1024 because 2048 would not fit, and a limit of 0 still
    // gives 1.
    const Case cases[] = {
        {600, 4096, 512},  {800, 4096, 1024}, {900, 4096, 1024}, {500, 4096, 512},  {700, 4096, 1024},
        {1000, 4096, 1024}, {1, 4096, 1},     {2, 4096, 2},      {3, 4096, 4},      {1024, 4096, 1024},
        {1025, 4096, 1024}, {0, 4096, 1},     {-5, 4096, 1},     {INT_MIN, 4096, 1}, {INT_MAX, 4096, 4096},
        {5000, 4096, 4096}, {4096, 4096, 4096}, {3000, 2048, 2048}, {1600, 2000, 1024}, {7, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene_buffer_side(c.n, c.max), c.side) << c.n << " within " << c.max;
}

// The last importer of a test takes its buffers with it, so every test
// starts with none alive and no buffer shared.
class SceneImageTest : public testing::Test {
protected:
    // Fatal checks: an importer left over from an earlier test would change the buffer counts and
    // indices expected below.
    void SetUp() override
    {
        ASSERT_EQ(SceneImageBuffersC::get_importer_count(), 0);
        ASSERT_EQ(SceneImageBuffersC::get_entry_count(), 0);
    }

    // Passing null gives an importer without a link. The file list takes the importer, so the
    // tests need not release it.
    SceneImageImporterC* image_of(FileHandleC* scene_file)
    {
        auto* image = new SceneImageImporterC();
        image->set_linked_file(scene_file);
        m_oFiles.add_importable(image, 0);
        return image;
    }
    // Picks out the buffer initialisations in order, so an expectation does not depend on other
    // logged calls. Searching with rfind from position 0 matches only at the start of the entry.
    std::vector<std::string> inits() const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_oDevices.m_oLog.m_aCalls) {
            if (call.rfind("init ", 0) == 0)
                found.push_back(call);
        }
        return found;
    }

    // Declared before the files and so destroyed after them: the importers go first, and their
    // buffers can still count themselves in the log.
    SceneDevicesC m_oDevices;
    FileListC m_oFiles;
};

TEST_F(SceneImageTest, ImportersOfOneRoundedSizeShareOneBuffer)
{
    FileHandleC* wide = add_scene_file(m_oFiles, 800, 600, ColorC());
    FileHandleC* flat = add_scene_file(m_oFiles, 900, 500, ColorC());
    FileHandleC* tall = add_scene_file(m_oFiles, 1000, 700, ColorC());
    SceneImageImporterC* first = image_of(wide);
    SceneImageImporterC* second = image_of(flat);
    SceneImageImporterC* third = image_of(tall);

    // One call serves all three importers. 800 x 600 and 900 x 500 both become 1024 x 512 and
    // share a buffer, while 1000 x 700 becomes 1024 x 1024 and needs its own.
    first->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_TRUE(SceneImageBuffersC::is_up_to_date());
    EXPECT_EQ(inits(), (std::vector<std::string>{"init 1 1024 x 512", "init 1 1024 x 1024"}));
    EXPECT_EQ(SceneImageBuffersC::get_entry_count(), 2);
    EXPECT_EQ(first->get_buffer_index(), second->get_buffer_index());
    EXPECT_NE(first->get_buffer_index(), third->get_buffer_index());

    // Further initialisations find the buffers up to date.
    second->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    third->initialize(2, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 2);

    // Each importer must reach the buffer of its own entry. The log holds the flags in decimal, so
    // 0x30 reads 48 and 0x10 reads 16.
    second->bind_texture(m_oDevices.m_pDriver, 0x30);
    third->bind_texture(m_oDevices.m_pDriver, 0x10);
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls.back(), "bind 1024 x 1024 16");
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls[m_oDevices.m_oLog.m_aCalls.size() - 2], "bind 1024 x 512 48");
}

TEST_F(SceneImageTest, ABufferOfASizeStillInUseIsKeptAndOthersAreReleased)
{
    FileHandleC* wide = add_scene_file(m_oFiles, 800, 600, ColorC());
    FileHandleC* tall = add_scene_file(m_oFiles, 1000, 700, ColorC());
    SceneImageImporterC* first = image_of(wide);
    SceneImageImporterC* second = image_of(tall);
    first->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    ASSERT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 2);

    // The second importer now shows the first's scene, and the first is
    // switched off by its flag.
    second->set_linked_file(wide);
    // From here only the second importer needs a buffer, and its size is now the 1024 x 512 that
    // was made for the first.
    first->set_flag(0);
    EXPECT_FALSE(SceneImageBuffersC::is_up_to_date());
    second->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    // Still 2, so the 1024 x 512 buffer was reused rather than made again; the one release is the
    // 1024 x 1024 buffer that nobody needs any more.
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 2);
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersReleased, 1);
    EXPECT_EQ(SceneImageBuffersC::get_entry_count(), 1);
    // An importer without an entry has index -1. Indices may change whenever the table is rebuilt,
    // so they must be read again after an initialize.
    EXPECT_EQ(first->get_buffer_index(), -1);
    EXPECT_EQ(second->get_buffer_index(), 0);
    EXPECT_EQ(SceneImageBuffersC::get_entry(0)->m_iWidth, 1024);
    EXPECT_EQ(SceneImageBuffersC::get_entry(0)->m_iHeight, 512);
}

TEST_F(SceneImageTest, WithoutASceneThereIsNoBufferAndBindingDoesNothing)
{
    FileHandleC* picture = m_oFiles.add_importable(new FakeImageC("p.png"), 0);
    SceneImageImporterC* unlinked = image_of(nullptr);
    // A file of another class is not taken for a scene.
    SceneImageImporterC* wrong = image_of(picture);
    unlinked->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_EQ(unlinked->get_buffer_index(), -1);
    EXPECT_EQ(wrong->get_buffer_index(), -1);
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 0);
    // Taken as a baseline, so the calls that follow must add no entry at all, not even a change of
    // target.
    const size_t calls = m_oDevices.m_oLog.m_aCalls.size();
    unlinked->bind_texture(m_oDevices.m_pDriver, 0);
    wrong->bind_texture(m_oDevices.m_pDriver, 0);
    wrong->update(0, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls.size(), calls);

    // The linked file still counts as a reference although it cannot be shown as a scene; only its
    // size and duration read as zero.
    EXPECT_EQ(wrong->get_reference_count(), 1);
    EXPECT_EQ(wrong->get_reference(0), picture);
    EXPECT_EQ(unlinked->get_reference_count(), 0);
    EXPECT_FLOAT_EQ(wrong->get_width(), 0.0f);
    EXPECT_FLOAT_EQ(wrong->get_height(), 0.0f);
    EXPECT_EQ(wrong->get_duration(nullptr), 0);
    EXPECT_FLOAT_EQ(wrong->get_end_time(nullptr), 0.0f);
}

TEST_F(SceneImageTest, AFailedBufferLeavesItsEntryEmpty)
{
    FileHandleC* wide = add_scene_file(m_oFiles, 800, 600, ColorC());
    SceneImageImporterC* image = image_of(wide);
    // Must be set before initialize, because the fake buffer looks at it inside init.
    m_oDevices.m_oLog.m_bFailInit = true;
    image->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    // The buffer that failed is released at once, but its entry stays in the table with a null
    // pointer. The importer therefore keeps a valid index, and whoever uses an entry has to check
    // m_pBuffer as well.
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersReleased, 1);
    ASSERT_NE(SceneImageBuffersC::get_entry(image->get_buffer_index()), nullptr);
    EXPECT_EQ(SceneImageBuffersC::get_entry(image->get_buffer_index())->m_pBuffer, nullptr);
    const size_t calls = m_oDevices.m_oLog.m_aCalls.size();
    image->bind_texture(m_oDevices.m_pDriver, 0);
    image->update(0, &m_oDevices.m_oRegistry, nullptr);
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls.size(), calls);
}

TEST_F(SceneImageTest, WithoutAGraphicsDriverNoBufferRemains)
{
    FileHandleC* wide = add_scene_file(m_oFiles, 800, 600, ColorC());
    SceneImageImporterC* image = image_of(wide);
    image->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    ASSERT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 1);
    DeviceRegistryC empty;
    // An initialize that finds the buffers up to date leaves them alone, so the importer is
    // touched first to have the next call rebuild the table.
    image->set_flag(1);
    image->initialize(1, &empty, nullptr);
    // With no driver in the registry the rebuild ends with an empty table: the old buffer is
    // released and the index falls back to -1.
    EXPECT_EQ(SceneImageBuffersC::get_entry_count(), 0);
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersReleased, 1);
    EXPECT_EQ(image->get_buffer_index(), -1);
}

TEST_F(SceneImageTest, DestroyingTheLastImporterReleasesEveryBuffer)
{
    FileHandleC* wide = add_scene_file(m_oFiles, 800, 600, ColorC());
    FileHandleC* tall = add_scene_file(m_oFiles, 1000, 700, ColorC());
    // These importers are not added to the file list, so the test holds their references and
    // release destroys them at a chosen moment.
    auto* first = new SceneImageImporterC();
    first->set_linked_file(wide);
    auto* second = new SceneImageImporterC();
    second->set_linked_file(tall);
    first->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    ASSERT_EQ(m_oDevices.m_oLog.m_iBuffersMade, 2);
    first->release();
    // Losing an importer only marks the table as out of date. Its buffer stays until a later
    // initialize or until the last importer goes, which then frees both.
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersReleased, 0);
    EXPECT_FALSE(SceneImageBuffersC::is_up_to_date());
    second->release();
    EXPECT_EQ(m_oDevices.m_oLog.m_iBuffersReleased, 2);
    EXPECT_EQ(SceneImageBuffersC::get_entry_count(), 0);
}

TEST_F(SceneImageTest, UpdateDrawsTheSceneIntoItsBufferAndRestoresEverything)
{
    FileHandleC* nested = add_scene_file(m_oFiles, 800, 600, ColorC(0.5f, 0.25f, 1.0f, 1.0f));
    LayerC* layer = add_layer(scene_of(nested), 1000);
    add_effect(layer, new FakeEffectC())->set_name("late");
    // The probe's time shows how offsets are taken off: at 1100 it logs 1100 - 1000 for the layer
    // - 30 for the effect = 70.
    auto* logger = add_effect(layer, new CountingProbeEffectC(&m_oDevices), 30);
    (void)logger;
    SceneImageImporterC* image = image_of(nested);
    image->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    RecordingBufferC* buffer = static_cast<RecordingBufferC*>(SceneImageBuffersC::get_entry(0)->m_pBuffer);
    // Odd boxes, unlike both the scene's and the buffer's size, so a missing restore cannot go
    // unnoticed.
    const Box2fC own(Vec2fC(5, 6), Vec2fC(7, 8));
    buffer->m_oView.set_layout(own);
    buffer->m_oView.set_viewport(own);
    // Drops the entries from initialisation, so the comparison below covers the update alone.
    m_oDevices.m_oLog.m_aCalls.clear();

    image->update(1100, &m_oDevices.m_oRegistry, nullptr);
    // Order matters here: the buffer becomes the target before the frame begins, and the window
    // returns only after the flush. The boxes are the scene's own 800 x 600 and not the buffer's
    // 1024 x 512, and the clear uses the nested scene's colour.
    const std::vector<std::string> expected = {
        "target buffer",
        "begin frame",
        "clear 15 0.5 0.25 1 1.000000 0 (0, 0)-(800, 600)",
        "begin draw",
        "probe 70 layout (0, 0)-(800, 600) viewport (0, 0)-(800, 600)",
        "end draw",
        "end frame",
        "flush",
        "target window",
    };
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls, expected);
    EXPECT_EQ(box_text(buffer->m_oView.m_oLayout), box_text(own));
    EXPECT_EQ(box_text(buffer->m_oView.m_oViewport), box_text(own));
    EXPECT_STREQ(image->get_info(), "800 x 600");
    EXPECT_FLOAT_EQ(image->get_width(), 800.0f);
    EXPECT_FLOAT_EQ(image->get_height(), 600.0f);
    EXPECT_EQ(image->get_duration(nullptr), 0x5000);
}

TEST_F(SceneImageTest, ABufferThatStillNeedsInitialisationIsOnlyMadeCurrentAndLeft)
{
    FileHandleC* nested = add_scene_file(m_oFiles, 64, 64, ColorC());
    SceneImageImporterC* image = image_of(nested);
    image->initialize(1, &m_oDevices.m_oRegistry, nullptr);
    // Puts the buffer back into the state it had before its init.
    SceneImageBuffersC::get_entry(0)->m_pBuffer->set_state(1);
    m_oDevices.m_oLog.m_aCalls.clear();
    image->update(0, &m_oDevices.m_oRegistry, nullptr);
    // The update neither draws nor runs init again when the state is not 0, yet it still gives the
    // target back to the window.
    EXPECT_EQ(m_oDevices.m_oLog.m_aCalls, (std::vector<std::string>{"target buffer", "target window"}));
}

TEST_F(SceneImageTest, SaveAndLoadLeaveTheLinkToTheReadersFilePatches)
{
    FileHandleC* nested = add_scene_file(m_oFiles, 64, 64, ColorC());
    // This number is what the saved importer carries in place of a pointer to the file.
    nested->set_save_index(7);
    SceneImageImporterC* linked = image_of(nested);
    SceneImageImporterC* unlinked = image_of(nullptr);
    unlinked->init_new(nullptr);
    EXPECT_STREQ(unlinked->get_file_name(), "Scene to Image");

    MemChunkWriterC writer;
    writer.open(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    // Each importer gets its own chunk, so the two can be loaded one after the other below.
    writer.begin_chunk(0x1000, 0x10001);
    ASSERT_EQ(linked->save(&writer), 0);
    writer.end_chunk();
    writer.begin_chunk(0x1000, 0x10001);
    ASSERT_EQ(unlinked->save(&writer), 0);
    writer.end_chunk();
    ASSERT_EQ(writer.close(), 0);

    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(writer.data(), static_cast<uint32_t>(writer.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              0);
    // These objects must stay where they are until the patches are applied, since the reader keeps
    // an address inside the first one.
    SceneImageImporterC first;
    SceneImageImporterC second;
    ASSERT_EQ(reader.open_chunk(), 0);
    EXPECT_EQ(first.load(&reader), 0);
    reader.close_chunk();
    ASSERT_EQ(reader.open_chunk(), 0);
    EXPECT_EQ(second.load(&reader), 0);
    reader.close_chunk();
    EXPECT_STREQ(first.get_file_name(), "Scene to Image");
    // One patch for two importers: the one without a link registers none. The first importer's
    // link also stays null after load, until someone resolves index 7 to a file.
    ASSERT_EQ(reader.get_file_patch_count(), 1);
    EXPECT_EQ(reader.get_file_patch_index(0), 7);
    EXPECT_EQ(first.get_linked_file(), nullptr);
    *static_cast<FileHandleC**>(reader.get_file_patch_address(0)) = nested;
    // Writing the file through the patch address set the importer's link directly, without a call
    // to set_linked_file.
    EXPECT_EQ(first.get_linked_file(), nested);
    EXPECT_EQ(second.get_linked_file(), nullptr);
}

}  // namespace
