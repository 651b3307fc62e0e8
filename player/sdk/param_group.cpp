/*
 * Copies, stores and reads the state common to parameter groups: name, flags and id, though save
 * leaves the id out. It also passes a parameter's change on to the effect.
 */
#include "player/sdk/param_group.h"

#include "player/sdk/chunk_fields.h"
#include "player/sdk/effect.h"

void ParamGroupI::copy(const DocObjectI* other)
{
    // Null or an object of another kind fails the cast and leaves this group as it was.
    if (const auto* group = dynamic_cast<const ParamGroupI*>(other)) {
        m_sName = group->m_sName;
        m_iFlags = group->m_iFlags;
        m_iId = group->m_iId;
    }
}

void ParamGroupI::restore(const DocObjectI* other) { ParamGroupI::copy(other); }

doc_ownership::Take ParamGroupI::take_base(const ParamGroupI& other, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, other, copying);
    // The qualified call below runs this class's copy even when a derived group overrides it.
    if (take != doc_ownership::Take::NOTHING)
        ParamGroupI::copy(&other);
    return take;
}

int ParamGroupI::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.string(m_sName, NAME_MAX_LENGTH)(static_cast<int32_t>(m_iFlags));
    return out.result();
}

int ParamGroupI::load(ChunkFileReaderC* reader)
{
    ChunkFieldReaderC in(reader);
    in.string(m_sName, NAME_MAX_LENGTH + 1)(m_iFlags);
    return CHUNK_OK;
}

int ParamGroupI::notify_parent(int param_id, int time)
{
    return m_pParent ? m_pParent->on_param_changed(m_iId, param_id, time) : 0;
}
