/*
 * Tests a parameter that links to a file and maps the parameter's time to a time within that file.
 * Without animation, one constant file, offset and scale apply; with the animated flag, keys hold
 * these values and the key in effect at a given time answers. The tests follow a link through its
 * filters, key lookup, group notification, duration and reference counting. Saving stores a file
 * by its index, so the round trip must write the file pointers back after loading, as the document
 * reader would.
 */
#include <gtest/gtest.h>

#include <vector>

#include "chunk_fixture.h"
#include "player/document/file_list.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/tick_clock.h"
#include "tests/player/document/document_fakes.h"

namespace {

// A group that records the notifications its parameters send.
class RecordingGroupC : public ParamListGroupC {
public:
    // Adding 1000 lets a test see that this return value reaches the caller: parameter 4 yields
    // 1004.
    int notify_parent(int param_id, int time) override
    {
        m_aTimes.push_back(time);
        return param_id + 1000;
    }
    std::vector<int> m_aTimes;
};

// Files to link: two images, a folder and an image of another class.
struct Files {
    Files()
    {
        a = list.add_importable(new FakeImageC("pics/a.png", 4096), 0);
        b = list.add_importable(new FakeImageC("pics/b.png", 8192), 0);
        folder = list.add_folder("Pictures", 0);
        other = list.add_importable(new FakeImageC("c.png", 100, ClassIdC(0x99, 1)), 0);
    }
    // The handles below point into what this list holds; tests declare Files ahead of their links,
    // so the links are destroyed first.
    FileListC list;
    FileHandleC* a;
    FileHandleC* b;
    FileHandleC* folder;
    FileHandleC* other;
};

// Empty filters accept a file of whatever class. The 4 is the parameter id that turns up in the
// notification results.
OwnedObject<FileParameterC> make_link(SuperClassIdC super_class = SuperClassIdC(), ClassIdC class_id = ClassIdC(),
                                      ParamGroupI* parent = nullptr)
{
    return OwnedObject<FileParameterC>(FileParameterC::create(parent, "Picture", super_class, class_id, 4, 1, true));
}

TEST(FileParameter, ConstantLinkMapsTimeThroughOffsetAndScale)
{
    struct Case {
        int offset;
        float scale;
        int time;
        int local_time;
    };
    // The local time is (time + offset) * scale, cut to an integer: (300 + 100) * 0.5 = 200, (0 -
    // 10) * 2 = -20, and 10 * 0.25 = 2.5 gives 2.
    const Case cases[] = {
        {100, 0.5f, 300, 200},
        {0, 1.5f, -1, -1},  // -1.5 truncated towards zero
        {0, 1.0f, 77, 77},
        {-10, 2.0f, 0, -20},
        {0, 0.25f, 10, 2},
    };
    Files files;
    for (const Case& c : cases) {
        auto link = make_link();
        link->set_value(0, files.a);
        link->set_time_offset(0, c.offset);
        link->set_time_scale(0, c.scale);
        FileHandleC* file = nullptr;
        // A start value that no case expects, so a call that leaves it unwritten fails.
        int local_time = 12345;
        link->get_value(c.time, file, local_time);
        EXPECT_EQ(file, files.a);
        EXPECT_EQ(local_time, c.local_time) << c.offset << " " << c.scale << " " << c.time;
    }
}

TEST(FileParameter, FiltersDecideWhichFilesAreLinked)
{
    Files files;
    struct Case {
        SuperClassIdC super_class;
        ClassIdC class_id;
        // A pointer to member lets the table name a handle without tying it to one Files object.
        FileHandleC* Files::*offered;
        bool accepted;
    };
    // An empty id means no filter on that property. The folder is refused even with both filters
    // empty, as it has no data to link.
    const Case cases[] = {
        {SuperClassIdC(), ClassIdC(), &Files::a, true},
        {SuperClassIdC(), FAKE_IMAGE_CLASS, &Files::a, true},
        {SuperClassIdC(), FAKE_IMAGE_CLASS, &Files::other, false},
        {SUPER_CLASS_IMAGE_IMPORTER, ClassIdC(), &Files::other, true},
        {SUPER_CLASS_IMPORTER, ClassIdC(), &Files::a, false},
        {SuperClassIdC(), ClassIdC(), &Files::folder, false},
    };
    for (const Case& c : cases) {
        auto link = make_link(c.super_class, c.class_id);
        // Linking b first shows that a refused file clears an accepted link instead of leaving the
        // old file in place.
        link->set_value(0, files.b);
        FileHandleC* offered = files.*c.offered;
        link->set_value(0, offered);
        EXPECT_EQ(link->get_file(0), c.accepted ? offered : nullptr) << offered->get_name();
    }
    auto link = make_link();
    link->set_value(0, files.a);
    link->set_value(0, nullptr);
    EXPECT_EQ(link->get_file(0), nullptr);
}

TEST(FileParameter, FileKeysSwitchFilesOverTime)
{
    Files files;
    auto link = make_link();
    // From here on, set_value writes a key at the given time, so the two calls below give two
    // keys.
    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(0, files.a);
    link->set_value(1000, files.b);
    ASSERT_EQ(link->get_controller()->get_key_count(), 2);
    // A file cannot be blended: the first key also covers the time before it, and the switch falls
    // exactly on 1000.
    for (auto [time, expected] : {std::pair{-50, files.a}, {0, files.a}, {999, files.a}, {1000, files.b},
                                  {5000, files.b}})
        EXPECT_EQ(link->get_file(time), expected) << time;

    // Offset and scale go to the key at that time; the constants stay.
    link->set_time_offset(1000, 10);
    link->set_time_scale(1000, 2.0f);
    EXPECT_EQ(link->get_controller()->get_key_count(), 2);
    FileHandleC* file = nullptr;
    int local_time = 0;
    // Time counts from the key in effect: (1100 - 1000 + 10) * 2 = 220.
    link->get_value(1100, file, local_time);
    EXPECT_EQ(file, files.b);
    EXPECT_EQ(local_time, 220);
    EXPECT_EQ(link->get_time_offset(1500), 10);
    EXPECT_EQ(link->get_time_scale(1500), 2.0f);
    EXPECT_EQ(link->get_time_offset(500), 0);
    // Without the flag the constants answer again, so the scale is 1 and not the key's 2.
    link->del_flags(ParameterI::FLAG_ANIMATED);
    EXPECT_EQ(link->get_time_scale(1500), 1.0f);
    // The constant file is the last one set.
    EXPECT_EQ(link->get_file(0), files.b);
}

TEST(FileParameter, SettingAValueNotifiesTheGroup)
{
    Files files;
    RecordingGroupC group;
    auto link = make_link(SuperClassIdC(), ClassIdC(), &group);
    EXPECT_EQ(link->set_value(300, files.a), 1004);
    // A change is passed on to the group when the file is the linked one; for an unrelated file
    // the result is 0.
    EXPECT_EQ(link->notify_file_changed(files.a), 1004);
    EXPECT_EQ(link->notify_file_changed(files.b), 0);
    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(200, files.a);
    link->set_value(700, files.b);
    // Drops the times recorded by the set_value calls, leaving room for just those of the file
    // changes.
    group.m_aTimes.clear();
    EXPECT_EQ(link->notify_file_changed(files.b), 1004);
    EXPECT_EQ(link->notify_file_changed(files.folder), 0);
    // The group is told the time of the key that holds b, 700; the folder is in no key and adds
    // nothing.
    EXPECT_EQ(group.m_aTimes, (std::vector<int>{700}));
}

TEST(FileParameter, DurationFollowsTheLinkedDataAndScale)
{
    Files files;
    TickClockC clock(120, 8, 4);
    struct Case {
        FileHandleC* Files::*file;
        float scale;
        int duration;
    };
    // The duration is the file's length divided by the scale and cut to an integer: 4096 / 3 gives
    // 1365, and 8192 / 0.5 gives 16384. Both zeros must be caught before the division, since -0.0
    // equals 0.0.
    const Case cases[] = {
        {&Files::a, 2.0f, 2048},
        {&Files::a, 1.0f, 4096},
        {&Files::a, 3.0f, 1365},
        {&Files::a, 0.0f, -1},   // no finite length
        {&Files::a, -0.0f, -1},
        {&Files::b, 0.5f, 16384},
    };
    for (const Case& c : cases) {
        auto link = make_link();
        link->set_value(0, files.*c.file);
        link->set_time_scale(0, c.scale);
        EXPECT_EQ(link->get_duration(0, &clock), c.duration) << c.scale;
    }
    auto link = make_link();
    // An empty link has no duration, reported as -1, and starts at 0.
    EXPECT_EQ(link->get_duration(0, &clock), -1);
    EXPECT_EQ(link->get_start_time(0, &clock), 0.0f);
    // A still image has no time, whatever the scale.
    static_cast<FakeImageC*>(files.a->get_importable())->m_iDuration = -1;
    link->set_value(0, files.a);
    link->set_time_scale(0, 2.0f);
    EXPECT_EQ(link->get_duration(0, &clock), -1);
    EXPECT_EQ(link->get_start_time(0, &clock), 1.5f);
    EXPECT_EQ(link->get_end_time(0, &clock), 2.5f);

    // Animated: the key in effect gives file and scale.
    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(100, files.b);
    link->set_time_scale(100, 4.0f);
    // Time 0 lies before the key at 100, yet that key answers: 8192 / 4 = 2048, where the constant
    // file would give -1.
    EXPECT_EQ(link->get_duration(0, &clock), 2048);
}

TEST(FileParameter, AddFileRefsCountsEveryLinkedFile)
{
    Files files;
    auto link = make_link();
    EXPECT_EQ(link->add_file_refs(), 0);
    link->set_value(0, files.a);
    EXPECT_EQ(link->add_file_refs(), 1);
    EXPECT_EQ(files.a->get_ref_count(), 1);

    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(0, files.b);
    link->set_value(50, files.b);
    link->set_value(90, files.folder);  // refused: a key without file
    // The result counts three keys, the empty one included, while b gains two references. The
    // constant file is left out while animated, so a keeps the one reference from the earlier
    // call.
    EXPECT_EQ(link->add_file_refs(), 3);
    EXPECT_EQ(files.b->get_ref_count(), 2);
    EXPECT_EQ(files.a->get_ref_count(), 1);
}

// Lists the ids of the outermost chunks in order. Each chunk is closed unread, which moves the
// reader on to the next, and the loop ends when no further chunk opens.
std::vector<uint32_t> child_ids(const std::vector<uint8_t>& bytes)
{
    FixtureReaderC reader(bytes);
    std::vector<uint32_t> ids;
    while (reader.open_chunk() == CHUNK_OK) {
        ids.push_back(reader.get_chunk_id());
        reader.close_chunk();
    }
    return ids;
}

TEST(FileParameter, WithoutAConstantFileNoFileChunksAreSaved)
{
    auto link = make_link(SUPER_CLASS_IMAGE_IMPORTER, FAKE_IMAGE_CLASS);
    // Starts at -1 so that the 0 checked below must have come from the save.
    int saved = -1;
    const auto bytes = save_document(link.get(), &saved);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(child_ids(bytes), (std::vector<uint32_t>{ParameterI::CHUNK_BASE}));

    // Filters unlike the saved ones show that loading leaves them alone when the file chunks are
    // absent.
    auto loaded = make_link(SuperClassIdC(7), ClassIdC(8, 9));
    ASSERT_EQ(load_document(bytes, loaded.get()), CHUNK_OK);
    EXPECT_EQ(loaded->get_super_class_filter(), SuperClassIdC(7));
    EXPECT_EQ(loaded->get_class_filter(), ClassIdC(8, 9));
}

TEST(FileParameter, RoundTripPatchesTheFileAndKeepsKeys)
{
    Files files;
    // Two different indices let the patch loop tell which handle each saved reference meant.
    files.a->set_save_index(3);
    files.b->set_save_index(6);
    auto link = make_link(SUPER_CLASS_IMAGE_IMPORTER, FAKE_IMAGE_CLASS);
    link->set_value(0, files.a);
    link->set_time_offset(0, -25);
    link->set_time_scale(0, 0.75f);
    auto keyed = make_link();
    keyed->add_flags(ParameterI::FLAG_ANIMATED);
    keyed->set_value(0, files.a);
    keyed->set_value(400, files.b);
    keyed->set_time_offset(400, 40);

    for (FileParameterC* original : {link.get(), keyed.get()}) {
        int saved = -1;
        const auto bytes = save_document(original, &saved);
        EXPECT_EQ(saved, 0);
        // The reader is kept at hand here because its list of patches is needed after the load.
        FixtureReaderC reader(bytes);
        ASSERT_EQ(reader.open_result(), CHUNK_OK);
        auto loaded = make_link();
        ASSERT_EQ(loaded->load(&reader), CHUNK_OK);
        // What the document reader does after the last chunk.
        for (int i = 0; i < reader.get_file_patch_count(); ++i) {
            // Loading leaves an index and the address of a file pointer inside the loaded link, so
            // that link must still be alive and unmoved when the pointer is written.
            const int index = reader.get_file_patch_index(i);
            ASSERT_TRUE(index == 3 || index == 6) << index;
            *static_cast<FileHandleC**>(reader.get_file_patch_address(i)) = index == 3 ? files.a : files.b;
        }
        EXPECT_EQ(loaded->get_flags(), original->get_flags());
        EXPECT_EQ(loaded->get_super_class_filter(), original->get_super_class_filter());
        EXPECT_EQ(loaded->get_class_filter(), original->get_class_filter());
        // The times lie before the first key, on it, on either side of the switch at 400, and
        // after the last key.
        for (int t : {-100, 0, 399, 400, 1000}) {
            FileHandleC* want = nullptr;
            FileHandleC* got = nullptr;
            int want_time = 0;
            // Differs from want_time, so a get_value that wrote neither would not pass as equal.
            int got_time = 1;
            original->get_value(t, want, want_time);
            loaded->get_value(t, got, got_time);
            EXPECT_EQ(got, want) << t;
            EXPECT_EQ(got_time, want_time) << t;
        }
    }
}

TEST(FileParameter, DuplicateKeepsTheFileKeys)
{
    Files files;
    auto link = make_link();
    link->add_flags(ParameterI::FLAG_ANIMATED);
    link->set_value(0, files.a);
    link->set_value(600, files.b);
    OwnedObject<FileParameterC> copy(static_cast<FileParameterC*>(link->duplicate()));
    // The copy has a track of its own, yet both keys must still find their files.
    EXPECT_NE(copy->get_controller(), link->get_controller());
    EXPECT_EQ(copy->get_file(100), files.a);
    EXPECT_EQ(copy->get_file(700), files.b);
    // A snapshot restored into the live link leaves its track in place.
    OwnedObject<DocObjectI> snapshot(link->clone());
    // Remembered before the restore, so the check compares the track's identity as well as its
    // keys.
    AnimControllerC* track = link->get_controller();
    link->restore(snapshot.get());
    EXPECT_EQ(link->get_controller(), track);
    EXPECT_EQ(link->get_file(700), files.b);
}

TEST(FileParameter, KindAnswers)
{
    auto link = make_link();
    EXPECT_EQ(link->get_type(), ParameterI::TYPE_FILE);
    EXPECT_EQ(link->get_flags(), ParameterI::FLAG_DEFAULT | ParameterI::FLAG_FILE_LINK | ParameterI::FLAG_ANIMATABLE);
    EXPECT_EQ(link->get_controller()->get_type(), AnimControllerC::TYPE_FILE);
    // A file link has no step to set: the call is accepted and the increment stays 1.
    link->set_increment(5.0f);
    EXPECT_EQ(link->get_increment(), 1.0f);
    float min = 3.0f;
    // With no range to report, the call returns false, leaves min untouched and accepts null for
    // the other bound.
    EXPECT_FALSE(link->get_range(&min, nullptr));
    EXPECT_EQ(min, 3.0f);
}

}  // namespace
