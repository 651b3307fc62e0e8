#pragma once
#include "player/sdk/class_id.h"
#include "player/sdk/doc_kind.h"
#include "player/sdk/parameter.h"

class FileAnimKeyC;
class FileHandleC;
class TickClockC;

// File-link parameter (kind 7): links an effect to one file of the document
// and maps the effect's time into the file. A constant file with a time
// offset and scale, or, when animated, a track of file keys that switch
// files and carry their own offset and scale. Class filters restrict what
// may be linked.
class FileParameterC : public DocKindC<FileParameterC, ParameterI> {
public:
    static constexpr uint32_t CHUNK_FILE = 0x8000;
    static constexpr uint32_t CHUNK_TIME = 0x8001;
    static constexpr uint32_t CHUNK_TRACK = 0x8002;

    FileParameterC();
    explicit FileParameterC(DocObjectI* source);
    static FileParameterC* create(ParamGroupI* parent, const char* name, SuperClassIdC super_class_filter,
                                  ClassIdC class_filter, int id, int style, bool animatable);

    FileParameterC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    int get_type() const override { return TYPE_FILE; }
    void set_increment(float) override {}
    float get_increment() const override { return 1.0f; }
    bool get_range(float*, float*) const override { return false; }

    // A handle the filters refuse is taken as null.
    virtual int set_value(int time, FileHandleC* handle);
    virtual void get_value(int time, FileHandleC*& handle, int& local_time) const;
    virtual FileHandleC* get_file(int time) const;
    virtual SuperClassIdC get_super_class_filter() const { return m_oSuperClassFilter; }
    virtual ClassIdC get_class_filter() const { return m_oClassFilter; }
    virtual void set_super_class_filter(SuperClassIdC filter) { m_oSuperClassFilter = filter; }
    virtual void set_class_filter(ClassIdC filter) { m_oClassFilter = filter; }
    virtual int set_time_offset(int time, int offset);
    virtual int set_time_scale(int time, float scale);
    virtual int get_time_offset(int time) const;
    virtual float get_time_scale(int time) const;
    // The linked data's duration in the effect's ticks; -1 without data, for
    // data without time, or for a scale that gives no finite length.
    virtual int get_duration(int time, TickClockC* time_context) const;
    virtual float get_start_time(int time, TickClockC* time_context) const;
    virtual float get_end_time(int time, TickClockC* time_context) const;
    virtual int notify_file_changed(FileHandleC* handle);
    // Counts a reference on every linked file; the number of keys when
    // animated, else 1 with a constant file and 0 without.
    virtual int add_file_refs();

private:
    bool accepts(FileHandleC* handle) const;
    // The key in effect at `time` (no out-of-range modes), or null.
    FileAnimKeyC* key_at(int time) const;
    // The key at `time`, added when there is none; under undo on the track.
    FileAnimKeyC* keyed_at(int time);
    bool keyed() const { return (m_iFlags & FLAG_ANIMATED) && m_pTrack; }
    friend class DocKindC<FileParameterC, ParameterI>;
    // Copy and restore: the base, then the kind's fields. A copy also takes
    // the other's file keys into this track; a restore keeps this
    // parameter's own track.
    void take_from(const FileParameterC& other, bool copying);

    FileHandleC* m_pFile = nullptr;  // not owned; patched in after a load
    SuperClassIdC m_oSuperClassFilter;
    ClassIdC m_oClassFilter;
    int m_iTimeOffset = 0;
    float m_fTimeScale = 1.0f;
};
