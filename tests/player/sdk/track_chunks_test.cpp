// Stored forms of keys and key tracks.
#include <gtest/gtest.h>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "track_builder.h"

namespace {

// A value key's raw data, version 2 unless given.
void put_float_key(ChunkFixtureC& f, std::vector<float> values, int time, int flags, int version = 2)
{
    // The stored count comes from the list, not from the header, so a test can store more or fewer
    // values than the track's type holds.
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(version).u8(static_cast<int>(values.size()));
    for (float v : values)
        f.f32(v);
    // The five zeros are ease in, ease out, tension, continuity and bias, in the order the value
    // key reads them.
    f.i32(time).u8(flags).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f).end();
}

// Count and type are written unchecked, so a header may disagree with the keys that follow. Write
// it before them: its type decides which class of key chunk the load accepts.
void put_header(ChunkFixtureC& f, int count, int type, int start_mode = 1, int end_mode = 1)
{
    f.begin(AnimControllerC::CHUNK_HEADER).u8(count).u8(type).u8(start_mode).u8(end_mode).end();
}

TEST(TrackChunks, TwoFloatTrackOfTheShowLoadsAndSavesTheSameBytes)
{
    ChunkFixtureC f;
    put_header(f, 2, 3);
    put_float_key(f, {0.25f, 0.75f}, 384, AnimKeyC::FLAG_LINEAR);
    put_float_key(f, {1.0f, 2.0f}, 768, AnimKeyC::FLAG_LINEAR);
    const std::vector<uint8_t> stored = f.finish();

    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(stored, track.get()), CHUNK_OK);
    EXPECT_EQ(track->get_type(), 3);
    EXPECT_EQ(track->get_component_count(), 2);
    EXPECT_EQ(track->get_start_ort(), 1);
    EXPECT_EQ(track->get_end_ort(), 1);
    ASSERT_EQ(track->get_key_count(), 2);
    EXPECT_EQ(track->get_key(0)->get_time(), 384);
    float values[2] = {};
    track->get_values(values, 576);
    // 576 lies halfway between the keys: (576 - 384) / (768 - 384) = 0.5. The first value is 0.25
    // + 0.5 * 0.75 = 0.625, the second 0.75 + 0.5 * 1.25 = 1.375.
    EXPECT_FLOAT_EQ(values[0], 0.625f);
    EXPECT_FLOAT_EQ(values[1], 1.375f);

    int saved = -1;
    // Comparing whole buffers ties the saver to the fixture's layout: value keys go out as version
    // 2, in time order, with the header first. A new field or version in the saver breaks this
    // line.
    EXPECT_EQ(save_document(track.get(), &saved), stored);
    EXPECT_EQ(saved, 0);
}

TEST(TrackChunks, StoredCountIsCutToWhatTheTypeHolds)
{
    ChunkFixtureC f;
    // The header claims four components and each key stores four, but a float track holds one.
    // Both the track's count and the keys' counts must come down to 1.
    put_header(f, 4, AnimControllerC::TYPE_FLOAT);
    put_float_key(f, {3.0f, 4.0f, 5.0f, 6.0f}, 50, AnimKeyC::FLAG_STEP);
    put_float_key(f, {7.0f, 8.0f, 9.0f, 10.0f}, 90, AnimKeyC::FLAG_STEP);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(f.finish(), track.get()), CHUNK_OK);
    EXPECT_EQ(track->get_component_count(), 1);
    ASSERT_EQ(track->get_key_count(), 2);
    // The extra stored values were read past: time and flags are intact.
    EXPECT_EQ(track->get_key(0)->get_time(), 50);
    EXPECT_EQ(track->get_key(0)->get_flags(), AnimKeyC::FLAG_STEP);
    EXPECT_EQ(track->get_key(1)->get_time(), 90);
    EXPECT_EQ(float_key(*track, 1)->get_component_count(), 1);
    float out[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // Time 95 is past the last key, so that key's value holds. Only one component is written, and
    // the -1 left in out[1] shows that the cut count also bounds the output.
    track->get_values(out, 95);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST(TrackChunks, FewerStoredValuesLeaveTheRestZero)
{
    ChunkFixtureC f;
    put_header(f, 3, AnimControllerC::TYPE_VECTOR3);
    put_float_key(f, {3.0f}, 10, AnimKeyC::FLAG_LINEAR);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(f.finish(), track.get()), CHUNK_OK);
    // Starting from -1 shows that the two zeros are really written by the track and are not left
    // over from the array.
    float out[3] = {-1.0f, -1.0f, -1.0f};
    track->get_values(out, 10);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

// Each half puts one class of key chunk under a header for the other class. The load must report
// an error, not skip the chunk or add a key of the wrong class.
TEST(TrackChunks, KeyChunkOfTheWrongClassFailsTheLoad)
{
    {
        ChunkFixtureC f;
        put_header(f, 1, AnimControllerC::TYPE_FLOAT);
        f.begin(AnimControllerC::CHUNK_FILE_KEY).u8(2).i32(0).u8(16).i32(0).f32(1.0f).i32(-1).end();
        Owned<AnimControllerC> track(new AnimControllerC());
        EXPECT_EQ(load_document(f.finish(), track.get()), CHUNK_ERROR);
    }
    {
        ChunkFixtureC f;
        put_header(f, 0, AnimControllerC::TYPE_FILE);
        put_float_key(f, {1.0f}, 0, AnimKeyC::FLAG_LINEAR);
        Owned<AnimControllerC> track(new AnimControllerC());
        EXPECT_EQ(load_document(f.finish(), track.get()), CHUNK_ERROR);
    }
}

TEST(TrackChunks, ValueKeyVersionsZeroToTwoReadAlikeAndLaterOnesAreSkipped)
{
    ChunkFixtureC f;
    put_header(f, 1, AnimControllerC::TYPE_FLOAT);
    put_float_key(f, {1.0f}, 10, AnimKeyC::FLAG_LINEAR, 0);
    put_float_key(f, {2.0f}, 20, AnimKeyC::FLAG_LINEAR, 1);
    // Stored third with time 30 and the step flag, this key is still added, but none of its record
    // is read. The load then sorts times 10, 20, 0, 40 into 0, 10, 20, 40, which is why the keys
    // of versions 0 and 1 are looked up at indices 1 and 2 below.
    put_float_key(f, {3.0f}, 30, AnimKeyC::FLAG_STEP, 3);
    put_float_key(f, {4.0f}, 40, AnimKeyC::FLAG_STEP, 2);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(load_document(f.finish(), track.get()), CHUNK_OK);
    ASSERT_EQ(track->get_key_count(), 4);
    // The version 3 key keeps what a new key has (time 0, linear) and sorts first.
    EXPECT_EQ(track->get_key(0)->get_time(), 0);
    EXPECT_EQ(track->get_key(0)->get_flags(), AnimKeyC::FLAG_LINEAR);
    float value = 0.0f;
    float_key(*track, 1)->get_value(&value);
    EXPECT_EQ(value, 1.0f);
    float_key(*track, 2)->get_value(&value);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(track->get_key(3)->get_time(), 40);
}

TEST(TrackChunks, TruncatedKeyFailsWithTheReadError)
{
    ChunkFixtureC f;
    put_header(f, 2, AnimControllerC::TYPE_VECTOR2);
    // The record promises two values and ends after the first, before the time and flags. The
    // key's read error must come out as the result of the whole track's load.
    f.begin(AnimControllerC::CHUNK_FLOAT_KEY).u8(2).u8(2).f32(1.0f).end();
    Owned<AnimControllerC> track(new AnimControllerC());
    EXPECT_EQ(load_document(f.finish(), track.get()), CHUNK_ERROR);
}

TEST(TrackChunks, FileKeyHandsItsFileFieldToThePatchList)
{
    ChunkFixtureC f;
    put_header(f, 0, AnimControllerC::TYPE_FILE, 2, 1);
    // After the version come time, flags, time offset, time scale and the file's index. This key
    // is stored before the one at time 0, so sorting moves it to index 1.
    f.begin(AnimControllerC::CHUNK_FILE_KEY).u8(2).i32(1000).u8(16).i32(-30).f32(0.5f).i32(3).end();
    f.begin(AnimControllerC::CHUNK_FILE_KEY).u8(2).i32(0).u8(16).i32(0).f32(1.0f).i32(-1).end();
    // The reader is held here because the patch list belongs to it and is asked after the load.
    FixtureReaderC reader(f.finish());
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(track->load(&reader), CHUNK_OK);
    ASSERT_EQ(track->get_key_count(), 2);
    auto* key = dynamic_cast<FileAnimKeyC*>(track->get_key(1));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_time(), 1000);
    EXPECT_EQ(key->get_time_offset(), -30);
    EXPECT_EQ(key->get_time_scale(), 0.5f);
    // Two file keys were read but only one patch is listed: an index of -1 means no file, and that
    // key's pointer stays null.
    ASSERT_EQ(reader.get_file_patch_count(), 1);
    EXPECT_EQ(reader.get_file_patch_index(0), 3);

    // What the document reader does after the last chunk.
    static char file_storage;
    // The static only lends the pointer an address of its own to compare, one that outlives the
    // track.
    auto* file = reinterpret_cast<FileHandleC*>(&file_storage);
    *static_cast<FileHandleC**>(reader.get_file_patch_address(0)) = file;
    // The patch address is that of the key's own file field, so writing through it sets the file.
    // A key must therefore stay where it is in memory until the reader has patched it.
    EXPECT_EQ(key->get_file(), file);
    EXPECT_EQ(dynamic_cast<FileAnimKeyC*>(track->get_key(0))->get_file(), nullptr);
}

TEST(TrackChunks, FileKeyOfAnotherVersionReadsNothingMore)
{
    ChunkFixtureC f;
    put_header(f, 0, AnimControllerC::TYPE_FILE);
    // File keys are read at version 2 only, unlike value keys, which accept 0 to 2. The key is
    // still added, with time 0, and its index 3 never reaches the patch list.
    f.begin(AnimControllerC::CHUNK_FILE_KEY).u8(1).i32(1000).u8(16).i32(-30).f32(0.5f).i32(3).end();
    FixtureReaderC reader(f.finish());
    Owned<AnimControllerC> track(new AnimControllerC());
    ASSERT_EQ(track->load(&reader), CHUNK_OK);
    ASSERT_EQ(track->get_key_count(), 1);
    EXPECT_EQ(track->get_key(0)->get_time(), 0);
    EXPECT_EQ(reader.get_file_patch_count(), 0);
}

TEST(TrackChunks, FileTrackWithoutFilesRoundTrips)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    track->set_end_ort(2);
    auto* key = static_cast<FileAnimKeyC*>(track->add_key(500));
    key->set_time_offset(12);
    key->set_time_scale(1.5f);
    int saved = -1;
    const auto bytes = save_document(track.get(), &saved);
    EXPECT_EQ(saved, 0);
    // This track is created without a type, so the file type and the end mode checked below can
    // only come from the stored header.
    Owned<AnimControllerC> loaded(new AnimControllerC());
    ASSERT_EQ(load_document(bytes, loaded.get()), CHUNK_OK);
    EXPECT_EQ(loaded->get_type(), AnimControllerC::TYPE_FILE);
    EXPECT_EQ(loaded->get_end_ort(), 2);
    auto* back = dynamic_cast<FileAnimKeyC*>(loaded->get_key(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_time(), 500);
    EXPECT_EQ(back->get_time_offset(), 12);
    EXPECT_EQ(back->get_time_scale(), 1.5f);
    EXPECT_EQ(back->get_flags(), AnimKeyC::FLAG_FILE);
}

TEST(TrackChunks, FileKeyStoresItsFilesSaveIndex)
{
    FileHandleC file;
    // A pointer cannot be stored, so the key writes its file's save index. It has to be set before
    // the track is saved, and the 5 comes back as the patch index.
    file.set_save_index(5);
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    static_cast<FileAnimKeyC*>(track->add_key(40))->set_file(&file);
    int saved = -1;
    const auto bytes = save_document(track.get(), &saved);
    EXPECT_EQ(saved, 0);
    FixtureReaderC reader(bytes);
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    Owned<AnimControllerC> loaded(new AnimControllerC());
    ASSERT_EQ(loaded->load(&reader), CHUNK_OK);
    ASSERT_EQ(reader.get_file_patch_count(), 1);
    EXPECT_EQ(reader.get_file_patch_index(0), 5);
    FileHandleC other;
    *static_cast<FileHandleC**>(reader.get_file_patch_address(0)) = &other;
    EXPECT_EQ(static_cast<FileAnimKeyC*>(loaded->get_key(0))->get_file(), &other);
}

TEST(TrackChunks, ValueKeyFlaggedAsFileKeyStaysAValueKey)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT, {linear_key(0, 1.0f), linear_key(10, 2.0f)});
    // The class of a loaded key follows from the track's type and the chunk, not from this flag,
    // which is stored and read back like another flag bit.
    track->get_key(1)->add_flags(AnimKeyC::FLAG_FILE);
    Owned<AnimControllerC> loaded(new AnimControllerC());
    ASSERT_EQ(load_document(save_document(track.get()), loaded.get()), CHUNK_OK);
    ASSERT_EQ(loaded->get_key_count(), 2);
    EXPECT_NE(float_key(*loaded, 1), nullptr);
    EXPECT_EQ(loaded->get_key(1)->get_flags(), AnimKeyC::FLAG_LINEAR | AnimKeyC::FLAG_FILE);
}

TEST(TrackChunks, LoadPreparesTangents)
{
    // Tangents are not part of a value key's record, so the loaded track has to work them out from
    // the values and the three shape numbers before it can match this one.
    auto track = make_track(AnimControllerC::TYPE_FLOAT,
                            {smooth_key(0, 0.0f), smooth_key(100, 10.0f, 0.2f, -0.3f, 0.4f), smooth_key(300, 40.0f)});
    Owned<AnimControllerC> loaded(new AnimControllerC());
    ASSERT_EQ(load_document(save_document(track.get()), loaded.get()), CHUNK_OK);
    // The times fall before the first key, inside both segments and after the last key. The
    // differing start values of the two results would expose a call that writes nothing.
    for (int t : {-10, 30, 100, 170, 299, 400}) {
        float expected = 0.0f;
        float value = 1.0f;
        track->get_float(expected, t);
        loaded->get_float(value, t);
        EXPECT_EQ(value, expected) << "time " << t;
    }
}

struct BasicKeyCase {
    const char* name;
    std::vector<uint8_t> raw;  // after the version byte
    int version;
    int time;
    int flags;
};

TEST(AnimKeyChunks, RawFormatsOfEveryVersion)
{
    // Times are stored low byte first: 0x10, 0x27 is 0x2710 = 10000. In the version 1 row the
    // leading 2 counts four-byte values, so eight bytes are passed over before the time 0x64 =
    // 100. The version 7 row repeats the bytes of version 2, yet time and flags stay 0 and the
    // load succeeds.
    const BasicKeyCase cases[] = {
        {"version 2", {0x10, 0x27, 0, 0, 0x06}, 2, 10000, 6},
        {"version 1 skips its values", {2, 1, 1, 1, 1, 2, 2, 2, 2, 0x64, 0, 0, 0, 0x08}, 1, 100, 8},
        {"other versions read nothing", {0x10, 0x27, 0, 0, 0x06}, 7, 0, 0},
    };
    for (const BasicKeyCase& c : cases) {
        ChunkFixtureC f;
        f.u8(c.version);
        for (uint8_t b : c.raw)
            f.u8(b);
        Owned<AnimKeyC> key(new AnimKeyC());
        EXPECT_EQ(load_document(f.finish(), key.get()), CHUNK_OK) << c.name;
        EXPECT_EQ(key->get_time(), c.time) << c.name;
        EXPECT_EQ(key->get_flags(), c.flags) << c.name;
    }
}

TEST(AnimKeyChunks, ValueKeyReadsItsWholeRecordAndDropsValuesBeyondItsCount)
{
    ChunkFixtureC f;
    // Three values are stored for a key of two. The 9.0 has to be read and dropped, or the time
    // after it would be taken from the wrong bytes.
    f.u8(2).u8(3).f32(1.5f).f32(2.5f).f32(9.0f).i32(-40).u8(0x06);
    // Five different numbers, so that two fields read in the wrong order would show.
    f.f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
    Owned<FloatAnimKeyC> key(new FloatAnimKeyC(2));
    ASSERT_EQ(load_document(f.finish(), key.get()), CHUNK_OK);
    float values[2] = {};
    key->get_value(values);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 2.5f);
    EXPECT_EQ(key->get_time(), -40);
    EXPECT_EQ(key->get_flags(), 0x06);
    EXPECT_EQ(key->get_ease_in(), 0.1f);
    EXPECT_EQ(key->get_ease_out(), 0.2f);
    EXPECT_EQ(key->get_tension(), 0.3f);
    EXPECT_EQ(key->get_continuity(), 0.4f);
    EXPECT_EQ(key->get_bias(), 0.5f);
}

TEST(AnimKeyChunks, CutValueKeyKeepsTheFieldsReadWholeAndTheRestUntouched)
{
    // Cut inside the tension: values, time, flags and eases were read whole.
    ChunkFixtureC f;
    f.u8(2).u8(1).f32(3.0f).i32(77).u8(0x04).f32(0.5f).f32(0.25f).u8(0).u8(0);
    Owned<FloatAnimKeyC> key(new FloatAnimKeyC(1));
    // Tension and bias are given values beforehand so that a field left alone can be told from one
    // reset to zero. Only two of the tension's four bytes are stored, so 0.75 and -0.5 must
    // survive.
    key->set_tension(0.75f);
    key->set_bias(-0.5f);
    EXPECT_EQ(load_document(f.finish(), key.get()), CHUNK_ERROR);
    float value = 0.0f;
    key->get_value(&value);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(key->get_time(), 77);
    // The flags are taken only from a whole record.
    EXPECT_EQ(key->get_flags(), AnimKeyC::FLAG_LINEAR);
    EXPECT_EQ(key->get_ease_in(), 0.5f);
    EXPECT_EQ(key->get_ease_out(), 0.25f);
    EXPECT_EQ(key->get_tension(), 0.75f);
    EXPECT_EQ(key->get_continuity(), 0.0f);
    EXPECT_EQ(key->get_bias(), -0.5f);
}

TEST(AnimKeyChunks, SelectedFlagIsNeverStored)
{
    // 0x05 is 0x04 with the selected bit 0x01. Only 0x04 comes back, and the negative time is
    // kept.
    Owned<AnimKeyC> key(new AnimKeyC(-77, 0x05));
    Owned<AnimKeyC> loaded(new AnimKeyC());
    ASSERT_EQ(load_document(save_document(key.get()), loaded.get()), CHUNK_OK);
    EXPECT_EQ(loaded->get_time(), -77);
    EXPECT_EQ(loaded->get_flags(), 0x04);
}

TEST(AnimKeyChunks, ValueKeyCopyTakesTangentsAndShape)
{
    auto track = make_track(AnimControllerC::TYPE_FLOAT,
                            {smooth_key(0, 0.0f), smooth_key(100, 10.0f, 0.1f, 0.2f, 0.3f), smooth_key(300, 40.0f)});
    // The middle key is used because it has neighbours on both sides with rising values, which
    // gives it a tangent other than zero.
    FloatAnimKeyC* key = float_key(*track, 1);
    key->set_ease_in(0.25f);
    Owned<FloatAnimKeyC> copy(static_cast<FloatAnimKeyC*>(key->duplicate()));
    EXPECT_EQ(copy->get_time(), 100);
    EXPECT_EQ(copy->get_component_count(), 1);
    EXPECT_EQ(copy->get_ease_in(), 0.25f);
    EXPECT_EQ(copy->get_bias(), 0.3f);
    float a = 0.0f;
    float b = 1.0f;
    key->get_out_tangent(&a);
    copy->get_out_tangent(&b);
    EXPECT_EQ(a, b);
    // Without this check, a copy that left its tangents at zero would pass whenever the source's
    // were zero too.
    EXPECT_NE(a, 0.0f);
}

}  // namespace
