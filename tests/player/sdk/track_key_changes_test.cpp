// A track keeps copies of its keys' times (and of value keys' fields), so
// every way a key of any kind can change must reach the track it is in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chunk_fixture.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "track_builder.h"

namespace {

// Files a, b and c, saved as entries 0, 1 and 2.
struct FilesF {
    FileHandleC files[3];
    FilesF()
    {
        for (int i = 0; i < 3; ++i)
            files[i].set_save_index(i);
    }
    // What the document reader does after the last chunk.
    void patch(const FixtureReaderC& reader)
    {
        for (int i = 0; i < reader.get_file_patch_count(); ++i)
            *static_cast<FileHandleC**>(reader.get_file_patch_address(i)) = &files[reader.get_file_patch_index(i)];
    }
};

// Loads `key` from a document holding the record `fill` writes.
int reload(AnimKeyC& key, FilesF& files, const std::function<void(ChunkFixtureC&)>& fill)
{
    ChunkFixtureC fixture;
    fill(fixture);
    FixtureReaderC reader(fixture.finish());
    if (reader.open_result() != CHUNK_OK)
        return -1;
    const int result = key.load(&reader);
    files.patch(reader);
    return result;
}

int file_at(const AnimControllerC& track, const FilesF& files, int time)
{
    FileHandleC* file = nullptr;
    int local = 0;
    track.get_step_value(file, local, time);
    for (int i = 0; i < 3; ++i) {
        if (file == &files.files[i])
            return i;
    }
    return -1;
}

Owned<AnimControllerC> file_track(FilesF& files)
{
    Owned<AnimControllerC> track(AnimControllerC::create(AnimControllerC::TYPE_FILE));
    for (int i = 0; i < 3; ++i)
        static_cast<FileAnimKeyC*>(track->add_key(100 * i))->set_file(&files.files[i]);
    return track;
}

// Keys at 0, 100 and 200 (files a, b, c); key 1 reloads a record whose time
// is 40: from 40 on, b is in effect.
TEST(TrackKeyChanges, AFileKeyReloadedAtAnEarlierTimeIsInEffectFromThere)
{
    FilesF files;
    auto track = file_track(files);
    ASSERT_EQ(file_at(*track, files, 50), 0);
    // Version 2, time, flags, time offset, time scale, file index.
    ASSERT_EQ(reload(*track->get_key(1), files,
                     [](ChunkFixtureC& f) { f.u8(2).i32(40).u8(16).i32(0).f32(1.0f).i32(1); }),
              CHUNK_OK);
    EXPECT_EQ(track->get_key(1)->get_time(), 40);
    EXPECT_EQ(file_at(*track, files, 50), 1);
    EXPECT_EQ(file_at(*track, files, 39), 0);
    // A snapshot over the same key objects answers alike.
    Owned<AnimControllerC> snapshot(static_cast<AnimControllerC*>(track->clone()));
    EXPECT_EQ(file_at(*snapshot, files, 50), 1);
}

// A file index of -1 is "no file": key 1 (file b, at 100) reloads a record
// with it and holds no file; from 100 to 199 the track answers none.
TEST(TrackKeyChanges, AFileKeyReloadedWithNoFileLosesItsFile)
{
    FilesF files;
    auto track = file_track(files);
    ASSERT_EQ(file_at(*track, files, 150), 1);
    ChunkFixtureC fixture;
    // Version 2, time 100, flags 16, time offset 0, time scale 1, file index -1.
    fixture.u8(2).i32(100).u8(16).i32(0).f32(1.0f).i32(-1);
    FixtureReaderC reader(fixture.finish());
    ASSERT_EQ(reader.open_result(), CHUNK_OK);
    auto* key = static_cast<FileAnimKeyC*>(track->get_key(1));
    EXPECT_EQ(key->load(&reader), CHUNK_OK);
    EXPECT_EQ(reader.get_file_patch_count(), 0);
    files.patch(reader);
    EXPECT_EQ(key->get_file(), nullptr);
    EXPECT_EQ(key->get_time(), 100);
    EXPECT_EQ(file_at(*track, files, 150), -1);
    EXPECT_EQ(file_at(*track, files, 99), 0);
    EXPECT_EQ(file_at(*track, files, 200), 2);
}

// Every key kind a track holds, changed in every way a key can be changed
// through the members all kinds share: key 1 of keys at 0, 100 and 200 goes
// to 40, taking the answer it gives (2 of 1, 2, 3); the track, asked at 50
// before the change, must answer 2 after it. A new key kind is one more row
// of kinds and meets every way.
TEST(TrackKeyChanges, EveryKindOfKeyChangedInEveryWayReachesItsTrack)
{
    struct Kind {
        std::string name;
        // Keys at 0, 100 and 200 answering 1, 2 and 3.
        std::function<Owned<AnimControllerC>(FilesF&)> make;
        // A key of the kind at `time` answering 2, in no track.
        std::function<Owned<AnimKeyC>(FilesF&, int time)> make_key;
        std::function<int(const AnimControllerC&, const FilesF&, int)> answer;
    };
    const Kind kinds[] = {
        {"value key",
         [](FilesF&) {
             return make_track(AnimControllerC::TYPE_FLOAT,
                               {step_key(0, 1.0f), step_key(100, 2.0f), step_key(200, 3.0f)});
         },
         [](FilesF&, int time) {
             Owned<AnimKeyC> key(FloatAnimKeyC::create(1));
             const float two = 2.0f;
             static_cast<FloatAnimKeyC*>(key.get())->set_value(&two);
             key->set_flags(AnimKeyC::FLAG_STEP);
             key->set_time(time);
             return key;
         },
         [](const AnimControllerC& track, const FilesF&, int time) {
             float v = 0.0f;
             track.get_float(v, time);
             return static_cast<int>(v);
         }},
        {"file key",
         file_track,
         [](FilesF& files, int time) {
             Owned<AnimKeyC> key(new FileAnimKeyC());
             static_cast<FileAnimKeyC*>(key.get())->set_file(&files.files[1]);
             key->set_time(time);
             return key;
         },
         [](const AnimControllerC& track, const FilesF& files, int time) { return file_at(track, files, time) + 1; }},
    };
    struct Way {
        std::string name;
        std::function<void(AnimKeyC& key, const AnimKeyC& source, FilesF&)> change;
    };
    const Way ways[] = {
        {"setter", [](AnimKeyC& key, const AnimKeyC& source, FilesF&) { key.set_time(source.get_time()); }},
        {"copy", [](AnimKeyC& key, const AnimKeyC& source, FilesF&) { key.copy(&source); }},
        {"restore", [](AnimKeyC& key, const AnimKeyC& source, FilesF&) { key.restore(&source); }},
        {"load",
         [](AnimKeyC& key, const AnimKeyC& source, FilesF& files) {
             ASSERT_EQ(reload(key, files,
                              [&](ChunkFixtureC& f) { const_cast<AnimKeyC&>(source).save(f.writer()); }),
                       CHUNK_OK);
         }},
    };
    for (const Kind& kind : kinds) {
        for (const Way& way : ways) {
            SCOPED_TRACE(kind.name + ", " + way.name);
            FilesF files;
            auto track = kind.make(files);
            ASSERT_EQ(kind.answer(*track, files, 50), 1);
            const Owned<AnimKeyC> source = kind.make_key(files, 40);
            way.change(*track->get_key(1), *source, files);
            ASSERT_EQ(track->get_key(1)->get_time(), 40);
            EXPECT_EQ(kind.answer(*track, files, 50), 2);
            EXPECT_EQ(kind.answer(*track, files, 39), 1);
            // Found where it now is.
            EXPECT_EQ(track->find_key(40), track->get_key(1));
            EXPECT_EQ(track->find_key(100), nullptr);
        }
    }
}

}  // namespace
