/*
 * Links a parameter to a file handle, either through one fixed handle with a time offset and
 * scale, or through a track of file keys. The setters write to the key at the given time while
 * keyed() holds, and the getters read the track while uses_track() holds; otherwise both work on
 * the plain fields. Handles are borrowed pointers, which is why saving stores an index and loading
 * has the reader fill in the pointer later. Each setter ends by notifying the parent.
 */
#include "player/sdk/file_parameter.h"

#include <cmath>

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/tick_math.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

FileParameterC::FileParameterC()
{
    m_iFlags |= FLAG_FILE_LINK;
    m_pTrack = AnimControllerC::create(AnimControllerC::TYPE_FILE);
}

// Unlike the default constructor, this makes no track, so code that may run on a snapshot has to
// test m_pTrack first.
FileParameterC::FileParameterC(DocObjectI* source) : DocKindC(source) { m_iFlags |= FLAG_FILE_LINK; }

FileParameterC* FileParameterC::create(ParamGroupI* parent, const char* name, SuperClassIdC super_class_filter,
                                       ClassIdC class_filter, int id, int style, bool animatable)
{
    auto* param = new FileParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    // This assignment replaces the flags the constructor set, so FLAG_FILE_LINK has to be named
    // again.
    param->m_iFlags = FLAG_DEFAULT | FLAG_FILE_LINK | (animatable ? FLAG_ANIMATABLE : 0);
    param->m_oSuperClassFilter = super_class_filter;
    param->m_oClassFilter = class_filter;
    return param;
}

FileParameterC* FileParameterC::create() { return new FileParameterC(); }

DocObjectI* FileParameterC::create_from(DocObjectI* source) { return new FileParameterC(source); }

void FileParameterC::take_from(const FileParameterC& other, bool copying)
{
    // A copy without the file keys would lose what the link animates.
    if (!take_base(other, copying, copying))
        return;
    // Only the pointer is taken, with no hold: the file list owns the handle.
    m_pFile = other.m_pFile;
    m_oSuperClassFilter = other.m_oSuperClassFilter;
    m_oClassFilter = other.m_oClassFilter;
    m_iTimeOffset = other.m_iTimeOffset;
    m_fTimeScale = other.m_fTimeScale;
}

int FileParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, false));
    // A track without keys writes no chunk.
    if (m_pTrack && m_pTrack->get_key_count() > 0) {
        writer->begin_chunk(CHUNK_TRACK, CHUNK_VERSION);
        out.note(m_pTrack->save(writer));
        writer->end_chunk();
    }
    // Without a file neither chunk is written, so the filters, offset and scale are stored only
    // together with a link.
    if (m_pFile) {
        writer->begin_chunk(CHUNK_FILE, CHUNK_VERSION);
        // The handle is stored as its save index, which must therefore be set before the parameter
        // is saved. The order of the four values must match the reads in load().
        out(static_cast<int32_t>(m_pFile->get_save_index()))(m_oSuperClassFilter.get_value())(
            m_oClassFilter.get_first())(m_oClassFilter.get_second());
        writer->end_chunk();
        writer->begin_chunk(CHUNK_TIME, CHUNK_VERSION);
        out(static_cast<int32_t>(m_iTimeOffset))(m_fTimeScale);
        writer->end_chunk();
    }
    return out.result();
}

int FileParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, false, [&](uint32_t id, uint32_t version) {
        // A chunk of another version is skipped and counts as success, leaving the fields as they
        // are.
        if (version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        switch (id) {
        case CHUNK_TRACK:
            ensure_track();
            return m_pTrack->load(reader);
        case CHUNK_FILE: {
            // The patch keeps the address of m_pFile, so this parameter must stay alive until the
            // reader has applied it.
            int32_t file_index = -1;
            uint32_t super_class = 0;
            uint32_t first = 0;
            uint32_t second = 0;
            in(file_index);
            if (in.result() != CHUNK_OK)
                return in.result();
            // The document reader stores that entry's handle here after the last chunk.
            reader->add_file_patch(&m_pFile, file_index);
            in(super_class)(first)(second);
            if (in.result() != CHUNK_OK)
                return in.result();
            // The filters change only after all three numbers were read, so a short chunk never
            // leaves a half-read filter.
            m_oSuperClassFilter = SuperClassIdC(super_class);
            m_oClassFilter = ClassIdC(first, second);
            return int(CHUNK_OK);
        }
        case CHUNK_TIME:
            in(m_iTimeOffset)(m_fTimeScale);
            return in.result();
        default:
            return int(CHUNK_OK);
        }
    });
}

bool FileParameterC::accepts(FileHandleC* handle) const
{
    if (!handle)
        return false;
    ImportableI* importable = handle->get_importable();
    if (!importable)
        return false;
    // A default class ID or a zero super-class means no restriction. When both filters are set,
    // the importable must pass both.
    if (m_oClassFilter != ClassIdC() && !(m_oClassFilter == importable->get_class_id()))
        return false;
    if (m_oSuperClassFilter.get_value() != 0 && !(m_oSuperClassFilter == importable->get_super_class_id()))
        return false;
    return true;
}

// Finds the last key at or before `time`, or the first key when `time` lies before them all; null
// without keys. It relies on keys in ascending time order. With keys at 0, 100 and 200, time 150
// stops at i = 2 and gives index 1, time 100 also gives index 1, and time 250 keeps the last,
// index 2.
FileAnimKeyC* FileParameterC::key_at(int time) const
{
    const int count = m_pTrack ? m_pTrack->get_key_count() : 0;
    if (count == 0)
        return nullptr;
    int index = count - 1;
    if (m_pTrack->get_key(0)->get_time() >= time) {
        index = 0;
    } else if (time < m_pTrack->get_key(count - 1)->get_time()) {
        for (int i = 1; i < count; ++i) {
            if (m_pTrack->get_key(i)->get_time() > time) {
                index = i - 1;
                break;
            }
        }
    }
    return dynamic_cast<FileAnimKeyC*>(m_pTrack->get_key(index));
}

// Returns the key exactly at `time`, adding one if needed. The caller must have made sure that a
// track exists.
FileAnimKeyC* FileParameterC::keyed_at(int time)
{
    // The track's snapshot is taken before a key can be added, so an undo can go back to the track
    // without it. The previous recorder is put back afterwards.
    UndoRecorderI* previous = m_pTrack->begin_edit(get_undo());
    AnimKeyC* key = m_pTrack->find_key(time);
    if (!key)
        key = m_pTrack->add_key(time);
    m_pTrack->set_undo(previous);
    return dynamic_cast<FileAnimKeyC*>(key);
}

int FileParameterC::set_value(int time, FileHandleC* handle)
{
    // A handle the filters reject is stored as null: it clears the link instead of leaving the old
    // file in place.
    FileHandleC* accepted = accepts(handle) ? handle : nullptr;
    if (keyed()) {
        if (FileAnimKeyC* key = keyed_at(time)) {
            // The key records its own snapshot, since the one of the track shares its keys by
            // pointer and would show the new file too.
            UndoRecorderI* previous = key->begin_edit(get_undo());
            key->set_file(accepted);
            key->set_undo(previous);
        }
    }
    m_pFile = accepted;
    return notify_parent(time);
}

void FileParameterC::get_value(int time, FileHandleC*& handle, int& local_time) const
{
    if (uses_track()) {
        m_pTrack->get_step_value(handle, local_time, time);
        return;
    }
    handle = m_pFile;
    // The sum is made in 64 bits so that a large time plus offset cannot overflow an int. Time 100
    // with offset 20 and scale 2.0 gives 240.
    local_time = truncate_to_int(static_cast<float>(static_cast<int64_t>(time) + m_iTimeOffset) * m_fTimeScale);
}

FileHandleC* FileParameterC::get_file(int time) const
{
    FileHandleC* handle = nullptr;
    int local_time = 0;
    get_value(time, handle, local_time);
    return handle;
}

int FileParameterC::set_time_offset(int time, int offset)
{
    // While keyed, the offset goes to the key alone and the plain field stays untouched, even if
    // no file key could be had. set_time_scale() follows the same pattern.
    FileAnimKeyC* key = keyed() ? keyed_at(time) : nullptr;
    if (key) {
        UndoRecorderI* previous = key->begin_edit(get_undo());
        key->set_time_offset(offset);
        key->set_undo(previous);
    } else if (!keyed()) {
        m_iTimeOffset = offset;
    }
    return notify_parent(time);
}

int FileParameterC::set_time_scale(int time, float scale)
{
    FileAnimKeyC* key = keyed() ? keyed_at(time) : nullptr;
    if (key) {
        UndoRecorderI* previous = key->begin_edit(get_undo());
        key->set_time_scale(scale);
        key->set_undo(previous);
    } else if (!keyed()) {
        m_fTimeScale = scale;
    }
    return notify_parent(time);
}

int FileParameterC::get_time_offset(int time) const
{
    if (uses_track()) {
        // Without a file key the plain field answers.
        if (const FileAnimKeyC* key = key_at(time))
            return key->get_time_offset();
    }
    return m_iTimeOffset;
}

float FileParameterC::get_time_scale(int time) const
{
    if (uses_track()) {
        if (const FileAnimKeyC* key = key_at(time))
            return key->get_time_scale();
    }
    return m_fTimeScale;
}

int FileParameterC::get_duration(int time, TickClockC* time_context) const
{
    FileHandleC* file = m_pFile;
    float scale = m_fTimeScale;
    if (uses_track()) {
        // Here a missing key does not fall back to the plain file: it counts as no file, and the
        // result is -1.
        const FileAnimKeyC* key = key_at(time);
        file = key ? key->get_file() : nullptr;
        scale = key ? key->get_time_scale() : 1.0f;
    }
    ImportableI* importable = file ? file->get_importable() : nullptr;
    if (!importable)
        return -1;
    const int duration = importable->get_duration(time_context);
    // -1 means data without time; dividing it would make it a length.
    if (duration < 0)
        return -1;
    // Local time is multiplied by the scale, so the length is divided by it: 300 at scale 2.0
    // lasts 150.
    const float scaled = static_cast<float>(duration) / scale;
    // A zero scale gives infinity, or NaN for a zero duration, and neither may reach the
    // conversion to int.
    if (!std::isfinite(scaled))
        return -1;
    return truncate_to_int(scaled);
}

float FileParameterC::get_start_time(int time, TickClockC* time_context) const
{
    // The file is the one in effect at `time`, but the importable's start is returned as it is,
    // without the link's offset or scale.
    FileHandleC* file = get_file(time);
    ImportableI* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_start_time(time_context) : 0.0f;
}

float FileParameterC::get_end_time(int time, TickClockC* time_context) const
{
    FileHandleC* file = get_file(time);
    ImportableI* importable = file ? file->get_importable() : nullptr;
    return importable ? importable->get_end_time(time_context) : 0.0f;
}

int FileParameterC::notify_file_changed(FileHandleC* handle)
{
    if (uses_track()) {
        for (int i = 0; i < m_pTrack->get_key_count(); ++i) {
            const auto* key = dynamic_cast<const FileAnimKeyC*>(m_pTrack->get_key(i));
            // Only the first key that uses the file is reported, at that key's time; the search
            // ends there.
            if (key && key->get_file() == handle)
                return notify_parent(key->get_time());
        }
        return 0;
    }
    return handle && handle == m_pFile ? notify_parent(0) : 0;
}

int FileParameterC::add_file_refs()
{
    if (uses_track()) {
        for (int i = 0; i < m_pTrack->get_key_count(); ++i) {
            const auto* key = dynamic_cast<const FileAnimKeyC*>(m_pTrack->get_key(i));
            // References are counted per key, so a file used by two keys gets two.
            if (key && key->get_file())
                key->get_file()->add_ref();
        }
        return m_pTrack->get_key_count();
    }
    if (!m_pFile)
        return 0;
    m_pFile->add_ref();
    return 1;
}
