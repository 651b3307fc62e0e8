/*
 * Loads documents through a player and checks what the player then holds and what it wrote to
 * standard error. The bytes come either from write_document, fed with a hand-made scene, file
 * table and device list, or chunk by chunk from DocumentBuilderC. Fake image, effect and device
 * classes are registered with the player first, because a load creates its objects through them. A
 * loaded document belongs to the player, so comparisons run while both it and the source are
 * alive. The log that the fakes write to is shared by the tests, so the one that reads it clears
 * it first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "player/document/file_chunk_writer.h"
#include "player/document/file_list.h"
#include "player/document/layer.h"
#include "player/document/mem_chunk_writer.h"
#include "player/document/scene.h"
#include "player/runtime/demo_player.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/document_writer.h"
#include "player/sdk/active_range.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/file_handle.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/runtime/cut_document.h"
#include "tests/player/runtime/document_builder.h"

namespace {

// A player with the fake classes and a device registry, as after init.
class TestPlayerC : public DemoPlayerC {
public:
    // Stands in for init. Without a device registry a load gives up before it reads a chunk, as
    // the last test here shows. The classes are registered by address, which is why the
    // descriptors are members and not locals of this constructor.
    TestPlayerC()
    {
        m_pDeviceRegistry = new DeviceRegistryC();
        register_class(&m_image);
        register_class(&m_effect);
        register_class(&m_device);
    }

    // Returns what the load wrote to standard error: the boxes' lines.
    std::string load_memory(const std::vector<uint8_t>& bytes, int& result)
    {
        // The test framework allows one capture of standard error at a time, so each load opens
        // and closes its own. A caller must not have a capture running when it calls this.
        testing::internal::CaptureStderr();
        result = load_document_memory(bytes.data(), static_cast<int>(bytes.size()));
        return testing::internal::GetCapturedStderr();
    }
    std::string load_file(const std::string& path, int& result)
    {
        testing::internal::CaptureStderr();
        result = load_document_file(path.c_str());
        return testing::internal::GetCapturedStderr();
    }

private:
    // The initialisers of these members run before the constructor body, so the descriptors are
    // complete when they are registered. Each lambda makes a new object per call.
    FakeClassDescC m_image{FAKE_IMAGE_CLASS, CLASS_TYPE_IMPORTER, SUPER_CLASS_IMAGE_IMPORTER,
                           [] { return new FakeImageC(); }};
    FakeClassDescC m_effect{FAKE_EFFECT_CLASS, CLASS_TYPE_EFFECT, SUPER_CLASS_EFFECT,
                            [] { return new FakeEffectC(); }};
    FakeClassDescC m_device{FAKE_DEVICE_CLASS, CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER,
                            [] { return new FakeDeviceC(); }};
};

// A document of two layers whose effects animate a float and link files,
// constant and through file keys.
struct ShowC {
    // The file table is filled before the scene because the effects link to its handles. Its order
    // is title.png 0, the folder 1 and ship.png 2, so links to index 2 only survive a load if the
    // folder keeps its place in the count.
    ShowC()
    {
        auto* first = new FakeImageC("pics/title.png", 4096);
        first->m_iPayload = 101;
        auto* second = new FakeImageC("pics/ship.png", 8192);
        second->m_iPayload = 102;
        // Ids 40 and 41 are given by hand while the third entry keeps its default, so both kinds
        // of id go through the save.
        files.add_importable(first, 0)->set_file_id(40);
        files.add_folder("Scenes", 0)->set_file_id(41);
        files.add_importable(second, 0);

        scene.set_name("Main Scene");
        scene.set_settings(800, 600, 327680, 120, 8, 4);
        scene.set_clear_color(ColorC(0.1f, 0.2f, 0.3f, 1.0f));
        scene.add_marker(4096, "drop");

        LayerC* titles = LayerC::create_layer(nullptr);
        titles->set_name("Titles");
        titles->set_flags(0x1c);
        titles->get_active_range()->set_start(118016);
        titles->get_active_range()->add_key(0);
        titles->get_active_range()->add_key(8192);
        auto* fade = new FakeEffectC();
        fade->set_name("Fade");
        fade->get_active_range()->add_key(100);
        fade->get_active_range()->add_key(900);
        // With this flag the three values below become keys at 0, 512 and 2048. The picture
        // parameter of the same effect goes without it and holds one constant file.
        fade->size()->add_flags(ParameterI::FLAG_ANIMATED);
        for (auto [time, value] : {std::pair{0, 1.0f}, {512, 3.0f}, {2048, -2.0f}})
            fade->size()->set_value(time, &value);
        fade->picture()->set_value(0, files.get_file(2));
        // The offset and scale change the time that get_value returns along with the file, so the
        // comparison of times fails if either is lost.
        fade->picture()->set_time_offset(0, 64);
        fade->picture()->set_time_scale(0, 0.5f);
        titles->insert_effect(fade);
        auto* swap = new FakeEffectC();
        swap->set_name("Swap");
        swap->picture()->add_flags(ParameterI::FLAG_ANIMATED);
        swap->picture()->set_value(0, files.get_file(0));
        // The second key switches from entry 0 to entry 2 at time 1000 and alone has an offset. A
        // load that put the offset on the wrong key shows up as a different time before or after
        // 1000.
        swap->picture()->set_value(1000, files.get_file(2));
        swap->picture()->set_time_offset(1000, -200);
        titles->insert_effect(swap);
        scene.add_layer(titles);

        LayerC* back = LayerC::create_layer(nullptr);
        back->set_name("Back");
        back->set_flags(0x1e);
        scene.add_layer(back);

        devices.add_device(new FakeDeviceC());
        static_cast<FakeDeviceC*>(devices.get_device(0))->m_iPayload = 77;
    }

    // The result only points into this object, so the ShowC must outlive each write that uses it.
    DocumentSourceC source()
    {
        DocumentSourceC s;
        s.m_pScene = &scene;
        s.m_pFileList = &files;
        s.m_pDevices = &devices;
        s.m_sMusicFileName = "C:\\demo\\music.mp3";
        return s;
    }

    // Members are destroyed in reverse order: the scene, whose effects point to file handles, goes
    // before the file list that holds them. Keep files declared first.
    FileListC files;
    SceneC scene;
    DeviceRegistryC devices;
};

// The source and the loaded document have different handle objects, so links are compared by their
// place in each table. A null handle and one that is not in the table both give -1, so equal
// results alone do not prove that a link exists.
int index_of(const FileListC& files, FileHandleC* handle)
{
    for (int i = 0; i < files.get_file_count(); ++i) {
        if (files.get_file(i) == handle)
            return i;
    }
    return -1;
}

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this function only, and
// the calling test goes on.
void expect_same_document(ShowC& show, TestPlayerC& player)
{
    SceneC* scene = player.get_scene();
    FileListC* files = player.get_file_list();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(player.get_music_file_name(), "C:\\demo\\music.mp3");
    // The fixture sets neither of these two values. They name the default driver even though the
    // device stored in the document is a fake one.
    EXPECT_EQ(player.get_device_name(), "OpenGL Device Driver");
    EXPECT_EQ(player.get_default_device(), CLASS_ID_OPENGL_DRIVER);
    // Exactly one device: the one from the document, with no default added beside it.
    ASSERT_EQ(player.get_device_registry()->get_device_count(), 1);
    EXPECT_EQ(static_cast<FakeDeviceC*>(player.get_device_registry()->get_device(0))->m_iPayload, 77);

    ASSERT_EQ(files->get_file_count(), 3);
    for (int i = 0; i < 3; ++i) {
        FileHandleC* want = show.files.get_file(i);
        FileHandleC* got = files->get_file(i);
        EXPECT_EQ(got->get_flags(), want->get_flags());
        EXPECT_EQ(got->get_file_id(), want->get_file_id());
        // A folder is compared by name and skipped before the casts below, which are for entries
        // with an importable.
        if (want->is_folder()) {
            EXPECT_STREQ(got->get_name(), want->get_name());
            continue;
        }
        auto* want_data = static_cast<FakeImageC*>(want->get_importable());
        // The fixture built the wanted object, so a static cast will do there. The loaded one may
        // be of another class, so it is cast dynamically and checked before use.
        auto* got_data = dynamic_cast<FakeImageC*>(got->get_importable());
        ASSERT_NE(got_data, nullptr);
        EXPECT_EQ(got_data->m_sFileName, want_data->m_sFileName);
        EXPECT_EQ(got_data->m_iPayload, want_data->m_iPayload);
        EXPECT_EQ(got_data->m_iDuration, want_data->m_iDuration);
    }

    EXPECT_STREQ(scene->get_name(), "Main Scene");
    EXPECT_EQ(scene->get_width(), 800);
    EXPECT_EQ(scene->get_height(), 600);
    EXPECT_EQ(scene->get_length(), 327680);
    EXPECT_EQ(scene->get_tempo(), 120);
    EXPECT_EQ(scene->get_beats(), 8);
    EXPECT_EQ(scene->get_accuracy(), 4);
    EXPECT_EQ(scene->get_clear_color()->b, 0.3f);
    ASSERT_EQ(scene->get_marker_count(), 1);
    EXPECT_EQ(scene->get_marker(0)->m_sName, "drop");
    ASSERT_EQ(scene->get_layer_count(), 2);
    for (int l = 0; l < 2; ++l) {
        LayerC* want = show.scene.get_layer(l);
        LayerC* got = scene->get_layer(l);
        EXPECT_STREQ(got->get_name(), want->get_name());
        EXPECT_EQ(got->get_flags(), want->get_flags());
        EXPECT_EQ(got->get_active_range()->get_start(), want->get_active_range()->get_start());
        ASSERT_EQ(got->get_effect_count(), want->get_effect_count());
        for (int e = 0; e < want->get_effect_count(); ++e) {
            auto* want_effect = static_cast<FakeEffectC*>(want->get_effect(e));
            auto* got_effect = dynamic_cast<FakeEffectC*>(got->get_effect(e));
            ASSERT_NE(got_effect, nullptr);
            EXPECT_STREQ(got_effect->get_name(), want_effect->get_name());
            // The times sit on and beside the places where something changes: 99, 100, 899 and 900
            // for the active range of Fade, 0, 512 and 2048 for its float keys, 999 and 1000 for
            // the file switch of Swap. The values -500 and 9000 lie outside all keys.
            for (int t : {-500, 0, 99, 100, 300, 512, 899, 900, 999, 1000, 1500, 2048, 9000}) {
                EXPECT_EQ(got_effect->get_active_range()->is_active(t), want_effect->get_active_range()->is_active(t));
                // The two outputs start out different, so the check fails if get_value writes to
                // neither of them. The times below are set up the same way.
                float want_size = 0.0f;
                float got_size = 1.0f;
                want_effect->size()->get_value(t, want_size);
                got_effect->size()->get_value(t, got_size);
                EXPECT_EQ(got_size, want_size) << want_effect->get_name() << " at " << t;
                FileHandleC* want_file = nullptr;
                FileHandleC* got_file = nullptr;
                int want_time = 0;
                int got_time = 1;
                want_effect->picture()->get_value(t, want_file, want_time);
                got_effect->picture()->get_value(t, got_file, got_time);
                EXPECT_EQ(index_of(*files, got_file), index_of(show.files, want_file)) << t;
                // Needed beside the index check, which would accept two null links as -1 and -1.
                EXPECT_NE(got_file, nullptr);
                EXPECT_EQ(got_time, want_time) << want_effect->get_name() << " at " << t;
            }
        }
    }
}

TEST(DemoPlayer, WholeDocumentRoundTripsThroughMemoryAndFile)
{
    ShowC show;
    MemChunkWriterC memory;
    ASSERT_EQ(write_document(&memory, show.source()), 0);
    {
        TestPlayerC player;
        // Starts at a value that is not success, so a result that was never set cannot pass.
        int result = -1;
        EXPECT_EQ(player.load_memory(memory.bytes(), result), "");
        EXPECT_EQ(result, 0);
        expect_same_document(show, player);
    }

    const std::string path = testing::TempDir() + "dusk_round_trip.dmo";
    // The writer object still exists when the player opens the path, so this relies on
    // write_document having finished the file by the time it returns.
    FileChunkWriterC file(path);
    ASSERT_EQ(write_document(&file, show.source()), 0);
    TestPlayerC player;
    int result = -1;
    EXPECT_EQ(player.load_file(path, result), "");
    EXPECT_EQ(result, 0);
    expect_same_document(show, player);
    // The file is gone before the document is saved again, so the second save works from what the
    // player holds in memory.
    std::remove(path.c_str());

    // What the system saves it reads back to the same bytes.
    MemChunkWriterC again;
    DocumentSourceC loaded;
    loaded.m_pScene = player.get_scene();
    loaded.m_pFileList = player.get_file_list();
    loaded.m_pDevices = player.get_device_registry();
    loaded.m_sMusicFileName = player.get_music_file_name().c_str();
    ASSERT_EQ(write_document(&again, loaded), 0);
    // Comparing bytes also covers fields that expect_same_document does not look at, and the order
    // of the chunks.
    EXPECT_EQ(again.bytes(), memory.bytes());
}

// Every cut of a whole document inside a chunk fails the load, and the box
// names the chunk that was cut and where the data stops.
TEST(DemoPlayer, EveryCutDocumentSaysWhichChunkAndWhereItStops)
{
    ShowC show;
    MemChunkWriterC memory;
    ASSERT_EQ(write_document(&memory, show.source()), 0);
    const std::vector<uint8_t>& whole = memory.bytes();
    const std::vector<cut_document::TopChunkS> chunks = cut_document::top_chunks(whole);
    ASSERT_GE(chunks.size(), 5u);
    // The walk over the chunks must reach the last byte. If it stopped early, the cuts in the rest
    // would give an empty line and be skipped without notice. The size check above makes back()
    // valid.
    ASSERT_EQ(chunks.back().end, whole.size());
    int cut_inside = 0;
    for (uint32_t size = DOCUMENT_SIGNATURE_LENGTH + 1; size < whole.size(); ++size) {
        // For a chunk from byte 100 to 140, a cut at 105 leaves 5 of its 12 header bytes and gives
        // the header line. A cut at 112 leaves the header whole and gives the line with the end,
        // 140. A cut at 140 gives an empty line.
        const std::string line = cut_document::line_for_cut(chunks, size);
        if (line.empty())
            continue;
        SCOPED_TRACE(size);
        ++cut_inside;
        // A new player for each cut, since devices stay registered from one load to the next.
        TestPlayerC player;
        int result = -1;
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
        ASSERT_EQ(player.load_memory(cut, result),
                  "Load Error: Loading file failed.\n\nFollowing error occured:\n" + line + "\n\n");
        EXPECT_EQ(result, CHUNK_ERROR);
    }
    // Guards against a loop that skipped nearly everything and so passed without testing.
    EXPECT_GT(cut_inside, 1000);
}

TEST(DemoPlayer, OpenFailuresShowTheirBox)
{
    TestPlayerC player;
    int result = -1;
    const std::string missing = testing::TempDir() + "dusk_no_such_document.dmo";
    EXPECT_EQ(player.load_file(missing, result), "Load Error: Cannot open file for input.\n");
    EXPECT_EQ(result, CHUNK_NONE);

    // The signature alone is enough here, because the load must refuse it before it looks for a
    // chunk.
    std::vector<uint8_t> wrong(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    wrong[0] = 'X';
    EXPECT_EQ(player.load_memory(wrong, result), "Load Error: File is in wrong format.\n");
    EXPECT_EQ(result, CHUNK_SIGNATURE);
    EXPECT_NE(player.get_scene(), nullptr);

    // These calls go straight to the player, as load_memory can pass neither a null pointer nor a
    // length that differs from its vector. One capture spans both to show that no box appears.
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.load_document_memory(nullptr, 10), CHUNK_NONE);
    EXPECT_EQ(player.load_document_memory(wrong.data(), 0), CHUNK_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Null or empty input still drops the document held before and puts nothing in its place,
    // unlike the wrong signature above, which leaves a scene behind.
    EXPECT_EQ(player.get_scene(), nullptr);
    EXPECT_EQ(player.get_file_list(), nullptr);
}

TEST(DemoPlayer, FailedLoadShowsTheCollectedTextsAndKeepsWhatWasRead)
{
    DocumentBuilderC b;
    // No class is registered under (7, 8), so the second image cannot be created, while the first
    // has already entered the table.
    b.device().image("kept.png").image("lost.png", 0, ClassIdC(7, 8)).chunk(0x7000, 1);
    TestPlayerC player;
    int result = -1;
    EXPECT_EQ(player.load_memory(b.finish(), result),
              "Load Error: Loading file failed.\n\nFollowing error occured:\n"
              "- Load File: Importable lost.png (0x00000007, 0x00000008) cannot be created. Propably missing "
              "DLL.\n\n");
    EXPECT_EQ(result, CHUNK_ERROR);
    ASSERT_NE(player.get_file_list(), nullptr);
    EXPECT_EQ(player.get_file_list()->get_file_count(), 1);

    // A load never empties the devices: the first one's device still counts.
    DocumentBuilderC no_device;
    no_device.image("a.png");
    EXPECT_EQ(player.load_memory(no_device.finish(), result), "");
    EXPECT_EQ(result, 0);

    // No device chunk and no device yet: the default device's box, then the failure.
    TestPlayerC fresh;
    // This player has never loaded a device, and no class for the default driver is registered
    // with it. So the same bytes that loaded above now fail, and two boxes appear in one load.
    EXPECT_EQ(fresh.load_memory(no_device.finish(), result),
              "Load Error: No default device driver.\n"
              "Load Error: Loading file failed.\n\n"
              "Following error occured:\n"
              "Load Doc: Could not initialise graphics device.\n\n");
    EXPECT_EQ(result, CHUNK_NONE);
}

TEST(DemoPlayer, ANewLoadReleasesTheDocumentBefore)
{
    DocumentBuilderC first;
    first.device().image("first.png");
    DocumentBuilderC second;
    second.device().image("second.png");
    // Cleared after both builders have run, so that nothing they log for their temporary images
    // counts.
    fake_log().clear();
    {
        TestPlayerC player;
        int result = -1;
        player.load_memory(first.finish(), result);
        EXPECT_TRUE(fake_log().empty());
        player.load_memory(second.finish(), result);
        // Only the image of the first document has been released: the second load let go of the
        // old document, and the new one is still held.
        EXPECT_EQ(fake_log(), (std::vector<std::string>{"image first.png"}));
        EXPECT_EQ(player.get_device_registry()->get_device_count(), 2);
    }
    // Read after the player's scope has ended, when its destructor has released the second
    // document too.
    EXPECT_EQ(fake_log(), (std::vector<std::string>{"image first.png", "image second.png"}));
}

TEST(DemoPlayer, ProgressCallbackIsHandedToTheLoad)
{
    // Static so that the lambda can reach it without a capture. It is cleared at the start because
    // it outlives one run of the test.
    static std::vector<float> calls;
    calls.clear();
    DocumentBuilderC b;
    b.device().music("m.mp3");
    TestPlayerC player;
    player.set_progress_callback([](float progress) { calls.push_back(progress); });
    int result = -1;
    player.load_memory(b.finish(), result);
    EXPECT_EQ(result, 0);
    // One call before the first chunk and one after each of the two chunks.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back(), 1.0f);
}

TEST(DemoPlayer, WithoutDeviceRegistryNothingIsRead)
{
    DocumentBuilderC b;
    const auto& bytes = b.device().finish();
    // The plain player, without the setup of TestPlayerC, has no device registry.
    DemoPlayerC player;
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.load_document_memory(bytes.data(), int(bytes.size())), CHUNK_NONE);
    // With no error collected, the line that introduces the list is left out and only the blank
    // lines remain.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Load Error: Loading file failed.\n\n\n");
    EXPECT_EQ(player.get_default_device(), ClassIdC());
    EXPECT_EQ(player.get_music_file_name(), "");
}

}  // namespace
