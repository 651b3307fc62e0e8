/*
 * Exercises a table that files parameters under numbered groups and finds them again by a pair of
 * object and field numbers. Most cases first make a group, since a parameter is taken only under a
 * group ID that exists, and then check IDs, parents, flags and lookups. The storage cases pass the
 * saved bytes through the chunk fixture into a second table, while some write the chunks by hand
 * to pin the layout or to feed in damaged counts. The last cases tell a deep copy, which makes new
 * parameters, from a snapshot, which keeps the same ones. A parameter the table has taken is not
 * released by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/sdk/float_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_scene_params.h"
#include "tests/player/sdk/chunk_fixture.h"

namespace {

// One constant serves for parameters and groups alike, so both must keep the hidden flag at the
// same bit.
constexpr int HIDDEN = KrtParamGroupC::FLAG_HIDDEN;

// The caller owns the result until add_exposed_param accepts it; a parameter that is never handed
// over needs a release.
FloatParameterC* new_float(const char* name, float value)
{
    return FloatParameterC::create(nullptr, name, value, 0, 0, true, 0.0f, 0.0f, 0.01f);
}

// The parameter must be a FloatParameterC, because the result of the cast is used unchecked.
float float_of(ParameterI* param)
{
    // No test stores -1, so a get_value that leaves the variable untouched shows up as a wrong
    // value.
    float value = -1.0f;
    dynamic_cast<FloatParameterC*>(param)->get_value(0, value);
    return value;
}

// Reads what the save of a table wrote inside the fixture's outer chunk.
int reload(const std::vector<uint8_t>& bytes, KrtSceneParamsC& table) { return load_document(bytes, &table); }

TEST(KrtSceneParams, NamedGroupsShareByNameAndNumberFromAThousand)
{
    KrtSceneParamsC table;
    EXPECT_EQ(table.group_for_name("Box"), 1000);
    EXPECT_EQ(table.group_for_name("Lamp"), 1001);
    EXPECT_EQ(table.group_for_name("Box"), 1000);
    EXPECT_EQ(table.group_for_name("box"), 1002) << "names compare case-sensitively";
    // Four calls made three groups: the repeated "Box" added nothing to the count or the counter.
    EXPECT_EQ(table.get_group_count(), 3);
    EXPECT_EQ(table.get_group_counter(), 3);
    ASSERT_NE(table.find_group(1001), nullptr);
    EXPECT_STREQ(table.find_group(1001)->get_name(), "Lamp");
    EXPECT_EQ(table.find_group(1001)->get_id(), 1) << "the group ID is the group count when it was made";
}

TEST(KrtSceneParams, GroupsByIdAreNotTakenForNamedOnes)
{
    KrtSceneParamsC table;
    EXPECT_EQ(table.group_for_id(5, "Box"), 5);
    EXPECT_EQ(table.group_for_id(5, "Other"), 5);
    EXPECT_STREQ(table.find_group(5)->get_name(), "Box") << "an existing group keeps its name";
    // One group exists already, yet the new ID is 1000 and not 1001: the number comes from the
    // counter of named groups, which group_for_id leaves alone.
    EXPECT_EQ(table.group_for_name("Box"), 1000) << "only IDs from 1000 on are searched by name";
    EXPECT_EQ(table.get_group_count(), 2);
}

TEST(KrtSceneParams, GroupsAreShownInAscendingIdOrder)
{
    KrtSceneParamsC table;
    table.group_for_name("Named");
    table.group_for_id(42, "Forty-two");
    table.group_for_id(7, "Seven");
    // The groups were made as 1000, 42 and 7; once sorted, positions 0 to 2 hold 7, 42 and 1000.
    table.sort_group_ids();
    ASSERT_EQ(table.get_group_count(), 3);
    EXPECT_STREQ(table.get_group_at(0)->get_name(), "Seven");
    EXPECT_STREQ(table.get_group_at(1)->get_name(), "Forty-two");
    EXPECT_STREQ(table.get_group_at(2)->get_name(), "Named");
    EXPECT_EQ(table.get_group_at(3), nullptr);
    EXPECT_EQ(table.get_group_at(-1), nullptr);
}

TEST(KrtSceneParams, ExposedParamsAreFoundByObjectAndField)
{
    KrtSceneParamsC table;
    const int32_t group = table.group_for_name("Box");
    FloatParameterC* first = new_float("X", 1.0f);
    FloatParameterC* second = new_float("Y", 2.0f);
    // The return value is the parameter's position in its group, and the same number becomes its
    // ID.
    EXPECT_EQ(table.add_exposed_param(11, 1074, group, first, true), 0);
    EXPECT_EQ(table.add_exposed_param(11, 1075, group, second, true), 1);
    EXPECT_EQ(first->get_id(), 0);
    EXPECT_EQ(second->get_id(), 1);
    EXPECT_EQ(second->get_parent(), table.find_group(group));

    EXPECT_EQ(table.find_exposed_track(11, 1074), first);
    EXPECT_EQ(table.find_exposed_track(11, 1075), second);
    EXPECT_EQ(table.find_exposed_track(12, 1074), nullptr) << "unknown object";
    EXPECT_EQ(table.find_exposed_track(11, 1076), nullptr) << "unknown field";
    // Valid positions here are 0 and 1; one step outside on either side, or a group ID that is not
    // there, gives null.
    EXPECT_EQ(table.get_parameter(group, -1), nullptr);
    EXPECT_EQ(table.get_parameter(group, 2), nullptr);
    EXPECT_EQ(table.get_parameter(999, 0), nullptr);
}

TEST(KrtSceneParams, AMissingGroupLeavesTheParameterToItsCreator)
{
    KrtSceneParamsC table;
    FloatParameterC* param = new_float("X", 1.0f);
    // A recognisable ID shows that the refused call left the parameter untouched.
    param->set_id(33);
    EXPECT_EQ(table.add_exposed_param(1, 1024, 1000, param, true), -1);
    EXPECT_EQ(param->get_id(), 33);
    EXPECT_EQ(param->get_parent(), nullptr);
    EXPECT_EQ(table.find_exposed_track(1, 1024), nullptr);
    // The table did not take the parameter, so the reference is still the test's to give up.
    param->release();
}

TEST(KrtSceneParams, ASecondParamForTheSameKeyKeepsTheFirstEntry)
{
    KrtSceneParamsC table;
    const int32_t group = table.group_for_name("Box");
    FloatParameterC* first = new_float("X", 1.0f);
    FloatParameterC* again = new_float("X again", 2.0f);
    table.add_exposed_param(3, 1024, group, first, true);
    EXPECT_EQ(table.add_exposed_param(3, 1024, group, again, true), 1) << "the parameter is still taken";
    EXPECT_EQ(table.find_exposed_track(3, 1024), first);
    EXPECT_EQ(table.find_group(group)->get_param_count(), 2);
    // Group and lookup now differ: two parameters in the group, but one entry for the key, so the
    // second is not reachable through find_exposed_track.
    EXPECT_EQ(table.get_entry_count(), 1);
}

TEST(KrtSceneParams, HiddenFlagsFollowTheParameters)
{
    KrtSceneParamsC table;
    const int32_t hidden_group = table.group_for_name("Hidden");
    const int32_t empty_group = table.group_for_name("Empty");
    FloatParameterC* param = new_float("X", 1.0f);
    // An unrelated bit set beforehand shows whether hiding ORs its flag in or overwrites the whole
    // word.
    param->add_flags(0x4);
    table.add_exposed_param(1, 1024, hidden_group, param, false);
    EXPECT_EQ(param->get_flags() & (HIDDEN | 0x4), HIDDEN | 0x4) << "hiding keeps the other flags";

    KrtParamGroupC* group = table.find_group(hidden_group);
    group->add_flags(0x2);
    // Group flags are brought up to date by this call, so it has to follow the additions. A group
    // counts as hidden when it has no visible parameter.
    table.update_hidden_flags();
    EXPECT_TRUE(group->get_flags() & HIDDEN);
    EXPECT_TRUE(table.find_group(empty_group)->get_flags() & HIDDEN) << "an empty group is hidden";

    // X stays hidden; a single visible parameter is enough to bring the group back.
    table.add_exposed_param(1, 1025, hidden_group, new_float("Y", 0.0f), true);
    table.update_hidden_flags();
    EXPECT_FALSE(group->get_flags() & HIDDEN);
    EXPECT_TRUE(group->get_flags() & 0x2);
}

// A table with parameters of several kinds in two groups.
void fill(KrtSceneParamsC& table)
{
    // Later cases rely on this order: Box becomes 1000 and Lamp 1001, and within its group each
    // parameter gets ID 0 or 1 by its place here.
    const int32_t box = table.group_for_name("Box");
    const int32_t lamp = table.group_for_name("Lamp");
    const Vec3fC pos(1.0f, 2.0f, 3.0f);
    table.add_exposed_param(10, 1074, box, new_float("Height", 4.5f), true);
    // The one hidden parameter, and the one with a style other than 0, so a reload that drops
    // either property is noticed.
    table.add_exposed_param(10, 992, box,
                            Vector3ParameterC::create(nullptr, "Position", &pos, 0, 3, true, nullptr, nullptr, 0.1f),
                            false);
    table.add_exposed_param(20, 1024, lamp, IntParameterC::create(nullptr, "Count", 9, 0, 0, true, 0, 0, 1), true);
    // Field 0 is a valid half of a key, not a mark for a missing one.
    table.add_exposed_param(20, 0, lamp, TextParameterC::create(nullptr, "Label", "hello", 0, 0), true);
}

// A writer whose n-th write directly inside one of the table's own chunks
// fails; the groups' writes, one chunk deeper, all work.
class FailingWriterC : public ChunkWriterI {
public:
    // Writes are counted from 0, so -1 matches none and the writer merely counts.
    explicit FailingWriterC(int fail_at) : m_iFailAt(fail_at) {}
    int open(const char*, int) override { return CHUNK_OK; }
    int close() override { return CHUNK_OK; }
    void begin_chunk(uint32_t, uint32_t) override { ++m_iDepth; }
    void end_chunk() override { --m_iDepth; }
    int write(const void*, uint32_t) override { return counted(); }
    int write_string(const char*) override { return counted(); }

    // Public because the test reads it to learn how many writes there are to fail.
    int m_iTableWrites = 0;

private:
    int counted()
    {
        // Depth is 1 inside a chunk the table opens itself and 2 or more inside a group's chunk,
        // whose writes are neither counted nor failed.
        if (m_iDepth != 1)
            return CHUNK_OK;
        // The old count is compared, so 0 fails the first write. Later writes succeed again, which
        // catches a save that reports only its last result.
        return m_iTableWrites++ == m_iFailAt ? CHUNK_ERROR : CHUNK_OK;
    }
    int m_iFailAt;
    int m_iDepth = 0;
};

TEST(KrtSceneParams, SaveReportsEveryFailedWrite)
{
    KrtSceneParamsC table;
    fill(table);
    FailingWriterC counting(-1);
    ASSERT_EQ(table.save(&counting), CHUNK_OK);
    // Counter, group count, two group IDs, entry count and the entries.
    ASSERT_GT(counting.m_iTableWrites, 5);
    // The dry run gave the number of writes; each round then fails a different one with a fresh
    // writer, whose count and depth start at 0.
    for (int n = 0; n < counting.m_iTableWrites; ++n) {
        FailingWriterC failing(n);
        EXPECT_EQ(table.save(&failing), CHUNK_ERROR) << "write " << n;
    }
}

TEST(KrtSceneParams, SavedTableLoadsBackWithTheSameLookups)
{
    KrtSceneParamsC table;
    fill(table);
    int saved = -1;
    const std::vector<uint8_t> bytes = save_document(&table, &saved);
    EXPECT_EQ(saved, 0);

    KrtSceneParamsC loaded;
    ASSERT_EQ(reload(bytes, loaded), 0);
    EXPECT_EQ(loaded.get_group_count(), 2);
    EXPECT_EQ(loaded.get_group_counter(), 2);

    // The cast checks the kind as well: a parameter restored as another type would give null.
    auto* height = dynamic_cast<FloatParameterC*>(loaded.find_exposed_track(10, 1074));
    ASSERT_NE(height, nullptr);
    EXPECT_STREQ(height->get_name(), "Height");
    EXPECT_FLOAT_EQ(float_of(height), 4.5f);
    EXPECT_EQ(height->get_parent(), loaded.find_group(1000));

    auto* position = dynamic_cast<Vector3ParameterC*>(loaded.find_exposed_track(10, 992));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->get_style(), 3);
    EXPECT_EQ(position->get_id(), 1);
    EXPECT_TRUE(position->get_flags() & HIDDEN);

    auto* count = dynamic_cast<IntParameterC*>(loaded.find_exposed_track(20, 1024));
    ASSERT_NE(count, nullptr);
    int count_value = 0;
    count->get_value(0, count_value);
    EXPECT_EQ(count_value, 9);
    auto* label = dynamic_cast<TextParameterC*>(loaded.find_exposed_track(20, 0));
    ASSERT_NE(label, nullptr);
    char text[32] = {};
    EXPECT_STREQ(label->get_value(0, text, sizeof(text)), "hello");

    EXPECT_STREQ(loaded.get_group_at(0)->get_name(), "Box") << "load sorts the group IDs";
    // The stored counter was 2, so the next name gets 1000 + 2.
    EXPECT_EQ(loaded.group_for_name("Next"), 1002) << "the numbering continues";
}

TEST(KrtSceneParams, EmptyTableSavesThreeEmptyCounts)
{
    KrtSceneParamsC table;
    ChunkFixtureC fixture;
    table.save(fixture.writer());
    const std::vector<uint8_t> saved = fixture.finish();

    ChunkFixtureC expected;
    // Pins the layout byte for byte: counter, groups and entries each have a chunk of their own,
    // written even when empty, with a 16-bit count.
    expected.begin(0x0500).put(uint16_t{0}).end();
    expected.begin(0x1000).put(uint16_t{0}).end();
    expected.begin(0x2000).put(uint16_t{0}).end();
    EXPECT_EQ(saved, expected.finish());

    KrtSceneParamsC loaded;
    loaded.group_for_name("Stale");
    loaded.clear();
    EXPECT_EQ(reload(saved, loaded), 0);
    EXPECT_EQ(loaded.get_group_count(), 0);
    EXPECT_EQ(loaded.get_group_at(0), nullptr);
}

TEST(KrtSceneParams, ATwiceStoredGroupIdKeepsTheFirstGroup)
{
    // One table cannot hold two groups under the same ID, so each comes from a table of its own.
    KrtSceneParamsC first;
    first.group_for_id(4, "First");
    KrtSceneParamsC second;
    second.group_for_id(4, "Second");

    // Two groups under ID 4, written by hand from the groups' own saves.
    ChunkFixtureC fixture;
    fixture.begin(0x0500).put(uint16_t{0}).end();
    fixture.begin(0x1000).put(uint16_t{2});
    // A group record is its 32-bit ID followed by a 0x1500 chunk with what the group saved.
    fixture.i32(4).begin(0x1500);
    first.find_group(4)->save(fixture.writer());
    fixture.end().i32(4).begin(0x1500);
    second.find_group(4)->save(fixture.writer());
    // Closes the second group's chunk and then the group list.
    fixture.end().end();
    fixture.begin(0x2000).put(uint16_t{0}).end();

    KrtSceneParamsC loaded;
    ASSERT_EQ(reload(fixture.finish(), loaded), 0);
    // The stored count was 2, so the number of groups after loading can be lower than the count in
    // the data.
    ASSERT_EQ(loaded.get_group_count(), 1);
    EXPECT_STREQ(loaded.find_group(4)->get_name(), "First");
}

TEST(KrtParamGroup, LoadSkipsUnknownKindsAndCutsLongNames)
{
    FloatParameterC* stored = new_float("ignored", 2.5f);
    const std::string long_name(600, 'p');
    ChunkFixtureC fixture;
    // The count covers both parameter chunks, including the one that will be skipped.
    fixture.begin(0x1500).i32(2);
    fixture.begin(0x2005).i32(9).text("Odd").i32(0).end();
    // The chunk number carries the ID: 0x2000 + 7 loads as ID 7. Kind, name and style come before
    // the parameter's own data.
    fixture.begin(0x2007).i32(ParameterI::TYPE_FLOAT).text(long_name.c_str()).i32(4);
    stored->save(fixture.writer());
    fixture.end().end();
    stored->release();

    KrtParamGroupC group;
    EXPECT_FALSE(chunk_load_failed(load_document(fixture.finish(), &group)));
    ASSERT_EQ(group.get_param_count(), 1);
    ParameterI* param = group.get_param(0);
    EXPECT_EQ(param->get_id(), 7) << "the ID comes from the chunk";
    EXPECT_EQ(param->get_style(), 4);
    // Of the 600 characters stored, the first 511 remain; the style and value behind the name must
    // still be read from the right place.
    EXPECT_EQ(std::string(param->get_name()), long_name.substr(0, 511));
    EXPECT_EQ(param->get_parent(), &group);
    EXPECT_FLOAT_EQ(float_of(param), 2.5f);
}

TEST(KrtSceneParams, CutDataFailsTheLoadWithoutReadingPastIt)
{
    KrtSceneParamsC table;
    fill(table);
    const std::vector<uint8_t> bytes = save_document(&table);
    // The fixture's document begins with the signature and the outer chunk's header.
    const size_t body = DOCUMENT_SIGNATURE_LENGTH + 12;
    // Starting behind the header keeps the outer chunk readable. Steps of 3 let the cuts fall at
    // varying offsets within 2-byte and 4-byte values, and at least one byte is missing each time.
    for (size_t keep = body; keep < bytes.size(); keep += 3) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        // The outer chunk's size still claims the whole body.
        KrtSceneParamsC loaded;
        FixtureReaderC reader(cut);
        // A cut the reader already refuses on opening never reaches the table, so there is no load
        // to judge.
        if (reader.open_result() != CHUNK_OK)
            continue;
        EXPECT_NE(loaded.load(&reader), 0) << "kept " << keep << " of " << bytes.size();
    }
}

TEST(KrtSceneParams, StoredCountsBeyondTheDataFailTheLoad)
{
    struct Case {
        const char* name;
        uint16_t groups;
        uint16_t entries;
    };
    // 60000 still fits the 16-bit count, but the chunk ends right behind it, so the first record
    // is already missing.
    const Case cases[] = {{"groups", 60000, 0}, {"entries", 0, 60000}};
    for (const Case& c : cases) {
        ChunkFixtureC fixture;
        fixture.begin(0x0500).put(uint16_t{0}).end();
        fixture.begin(0x1000).put(c.groups).end();
        fixture.begin(0x2000).put(c.entries).end();
        KrtSceneParamsC loaded;
        EXPECT_EQ(reload(fixture.finish(), loaded), CHUNK_ERROR) << c.name;
    }
}

TEST(KrtSceneParams, CopyIsDeepAndCopyingOntoItselfKeepsTheTable)
{
    KrtSceneParamsC table;
    fill(table);
    table.sort_group_ids();
    KrtSceneParamsC copy;
    copy.copy(&table);
    ParameterI* original = table.find_exposed_track(10, 1074);
    ParameterI* copied = copy.find_exposed_track(10, 1074);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_FLOAT_EQ(float_of(copied), 4.5f);
    // The parent must be the copy's own group; a pointer into the source table would tie the two
    // together.
    EXPECT_EQ(copied->get_parent(), copy.find_group(1000));
    EXPECT_STREQ(copy.get_group_at(1)->get_name(), "Lamp");
    EXPECT_EQ(copy.get_group_counter(), 2);

    // A copy that emptied its target first would destroy its own source here. The unchanged
    // pointer below shows that the parameters were not even recreated.
    table.copy(&table);
    EXPECT_EQ(table.find_exposed_track(10, 1074), original);
}

TEST(KrtSceneParams, UndoThroughASnapshotSharesTheGroupsSafely)
{
    // Made with new because its lifetime ends through release, as the snapshot's does.
    auto* table = new KrtSceneParamsC();
    fill(*table);
    ParameterI* height = table->find_exposed_track(10, 1074);
    auto* snapshot = static_cast<KrtSceneParamsC*>(table->create_from(table));
    // The snapshot takes over the table's state before the change that is to be undone.
    snapshot->restore(table);
    table->group_for_name("Added later");
    table->restore(snapshot);
    // Released before the checks on purpose: the groups it shared must live on in the table, with
    // the very same parameter object as before.
    snapshot->release();
    EXPECT_EQ(table->get_group_count(), 2);
    EXPECT_EQ(table->find_exposed_track(10, 1074), height);
    EXPECT_STREQ(height->get_name(), "Height");
    table->release();
}

}  // namespace
