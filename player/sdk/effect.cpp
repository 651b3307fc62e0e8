/*
 * Handles what effects have in common: name, flags and an active range, with their copying, saving
 * and loading. take_base() asks the ownership rule whether to share or copy and returns the
 * answer, so that a derived effect can treat its own parts alike.
 */
#include "player/sdk/effect.h"

#include "player/sdk/active_range.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/doc_ownership.h"

EffectI::EffectI() : m_pActiveRange(new ActiveRangeC()) {}

// No range is made here: the pointer stays null until a restore from the source shares one.
EffectI::EffectI(DocObjectI* source) { set_source(source); }

EffectI::~EffectI() { DataObjectI::release(m_pActiveRange); }

doc_ownership::Take EffectI::take_base(const EffectI& effect, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, effect, copying);
    if (take == doc_ownership::Take::NOTHING)
        return take;
    m_sName = effect.m_sName;
    m_iFlags = effect.m_iFlags;
    // The parent stays: only the layer that holds an effect sets it.
    m_pActiveRange = doc_ownership::take_part(take, *this, m_pActiveRange, effect.m_pActiveRange);
    return take;
}

int EffectI::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.string(m_sName, NAME_MAX_LENGTH)(static_cast<int32_t>(m_iFlags));
    if (m_pActiveRange)
        out.note(m_pActiveRange->save(writer));
    return out.result();
}

int EffectI::load(ChunkFileReaderC* reader)
{
    ChunkFieldReaderC in(reader);
    in.string(m_sName, NAME_MAX_LENGTH + 1)(m_iFlags);
    // Only a live object gets a missing range; a snapshot shell stays without.
    if (!m_pActiveRange && !m_pSource)
        m_pActiveRange = new ActiveRangeC();
    if (m_pActiveRange)
        m_pActiveRange->load(reader);
    return CHUNK_OK;
}

int EffectI::on_param_changed(int, int, int) { return 0; }
