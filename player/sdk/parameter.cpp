/*
 * Implements what the parameter kinds share: common fields, an optional key track and the path by
 * which a change reaches the parent group. Kinds use take_base, save_base and load_base within
 * their own copying and storing, and choose through with_track whether the track takes part.
 * set_track_values edits a key under the undo recorder, while uses_track tells whether the track
 * has values to give.
 */
#include "player/sdk/parameter.h"

#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/param_group.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

ParameterI::ParameterI(ParamGroupI* parent, const char* name, int id, int style, bool animatable)
    : m_iId(id),
      m_iStyle(style),
      m_iFlags(FLAG_DEFAULT | (animatable ? FLAG_ANIMATABLE : 0)),
      m_sName(name ? name : ""),
      m_pParent(parent)
{
}

ParameterI::ParameterI(DocObjectI* source) { set_source(source); }

ParameterI::~ParameterI() { DataObjectI::release(m_pTrack); }

bool ParameterI::take_base(const ParameterI& other, bool copying, bool with_track)
{
    const doc_ownership::Take take = doc_ownership::how(*this, other, copying);
    if (take == doc_ownership::Take::NOTHING)
        return false;
    m_iId = other.m_iId;
    m_iStyle = other.m_iStyle;
    m_iFlags = other.m_iFlags;
    m_iPrecision = other.m_iPrecision;
    m_sName = other.m_sName;
    if (with_track)
        m_pTrack = doc_ownership::take_part(take, *this, m_pTrack, other.m_pTrack);
    return true;
}

int ParameterI::save_base(ChunkWriterI* writer, bool with_track)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_BASE, CHUNK_VERSION);
    // load_base reads these two in the same order, before the track's chunks.
    out(static_cast<int32_t>(m_iFlags))(static_cast<int32_t>(m_iPrecision));
    if (with_track && m_pTrack)
        out.note(m_pTrack->save(writer));
    writer->end_chunk();
    return out.result();
}

int ParameterI::load_base(ChunkFileReaderC* reader, bool with_track)
{
    ChunkFieldReaderC in(reader);
    in(m_iFlags)(m_iPrecision);
    // A failed read ends here, before a track is made.
    if (in.result() != CHUNK_OK || !with_track)
        return in.result();
    ensure_track();
    return m_pTrack->load(reader);
}

void ParameterI::ensure_track()
{
    if (!m_pTrack) {
        const int type = get_type();
        // Kind numbers serve directly as track types, except for files, which have a constant of
        // their own in AnimControllerC.
        m_pTrack = AnimControllerC::create(type == TYPE_FILE ? AnimControllerC::TYPE_FILE : type);
    }
}

bool ParameterI::uses_track() const
{
    // The flag alone is not enough: an animated parameter with an empty track gives false.
    return (m_iFlags & FLAG_ANIMATED) && m_pTrack && m_pTrack->get_key_count() > 0;
}

void ParameterI::set_track_values(int time, const float* values)
{
    if (!(m_iFlags & FLAG_ANIMATED) || !m_pTrack)
        return;
    UndoRecorderI* recorder = get_undo();
    // Editing begins before a key can be added. The recorder returned here is put back by the last
    // set_undo.
    UndoRecorderI* previous_track = m_pTrack->begin_edit(recorder);
    AnimKeyC* key = m_pTrack->find_key(time);
    if (!key)
        key = m_pTrack->add_key(time);
    // A key that is not a FloatAnimKeyC keeps its value, but is still prepared below.
    if (auto* value_key = dynamic_cast<FloatAnimKeyC*>(key)) {
        UndoRecorderI* previous_key = value_key->begin_edit(recorder);
        value_key->set_value(values);
        value_key->set_undo(previous_key);
    }
    m_pTrack->prepare_key(key);
    m_pTrack->set_undo(previous_track);
}

// Adds this parameter's id; the group then adds its own and calls the effect.
int ParameterI::notify_parent(int time) { return m_pParent ? m_pParent->notify_parent(m_iId, time) : 0; }
