/*
 * Keeps an ordered list of parameters and stores the group as one chunk for name and flags,
 * followed by one chunk for each parameter. Loading creates no parameters: it matches chunks by id
 * against the list, so the parameters must be added first. Copy and restore go through take_from,
 * where the ownership rule decides what becomes of the list.
 */
#include "player/sdk/param_list_group.h"

#include "player/sdk/chunk_fields.h"
#include "player/sdk/group_params.h"
#include "player/sdk/parameter.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

ParamListGroupC::ParamListGroupC(EffectI* parent, const char* name, int id) : DocKindC(parent, id)
{
    set_name(name);
}

ParamListGroupC::~ParamListGroupC() { drop_params(); }

void ParamListGroupC::drop_params()
{
    // Release rather than delete, because a copy of the group may share the same parameters.
    for (ParameterI* param : m_aParams)
        DataObjectI::release(param);
    m_aParams.clear();
}

ParamListGroupC* ParamListGroupC::create(EffectI* parent, const char* name, int id)
{
    return new ParamListGroupC(parent, name, id);
}

ParamListGroupC* ParamListGroupC::create() { return new ParamListGroupC(); }

DocObjectI* ParamListGroupC::create_from(DocObjectI* source) { return new ParamListGroupC(source); }

void ParamListGroupC::take_from(const ParamListGroupC& group, bool copying)
{
    // The copies tell this group of their changes.
    take_params(take_base(group, copying), *this, m_aParams, group.m_aParams,
                [](ParameterI* param) { return static_cast<ParameterI*>(param->duplicate()); });
}

int ParamListGroupC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    // The chunk is opened here because ParamGroupI::save writes bare fields.
    writer->begin_chunk(CHUNK_GROUP, CHUNK_VERSION);
    out.note(ParamGroupI::save(writer));
    writer->end_chunk();
    for (ParameterI* param : m_aParams) {
        // The parameter with id 3 goes into chunk 0x2003. Its type is written first so that load
        // can check it before reading the rest.
        writer->begin_chunk(CHUNK_PARAM_BASE + static_cast<uint32_t>(param->get_id()), CHUNK_VERSION);
        out(static_cast<int32_t>(param->get_type()));
        out.note(param->save(writer));
        writer->end_chunk();
    }
    return out.result();
}

int ParamListGroupC::load(ChunkFileReaderC* reader)
{
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        const uint32_t id = reader->get_chunk_id();
        int loaded = CHUNK_OK;
        // A group chunk of another version, or an id below 0x2000 that is not the group's, is
        // closed with nothing taken from it.
        if (id == CHUNK_GROUP && reader->get_chunk_version() == CHUNK_VERSION) {
            loaded = ParamGroupI::load(reader);
        } else if (id >= CHUNK_PARAM_BASE) {
            if (ParameterI* param = find_param(static_cast<int>(id - CHUNK_PARAM_BASE))) {
                int32_t type = 0;
                loaded = reader->read(&type, sizeof(type));
                // A parameter whose type differs from the stored one keeps its present value,
                // since the data was written by another kind.
                if (loaded == CHUNK_OK && type == param->get_type())
                    loaded = param->load(reader);
            }
        }
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    return result;
}

ParameterI* ParamListGroupC::get_param(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_aParams.size() ? m_aParams[index] : nullptr;
}

void ParamListGroupC::add_param(ParameterI* param)
{
    if (param)
        m_aParams.push_back(param);
}

void ParamListGroupC::remove_param(int index)
{
    // Erasing without a release hands the list's hold to the caller; later parameters move down
    // one index.
    if (index >= 0 && static_cast<size_t>(index) < m_aParams.size())
        m_aParams.erase(m_aParams.begin() + index);
}

ParameterI* ParamListGroupC::find_param(int id) const
{
    // With duplicate ids the first in the list wins, so load directs both stored chunks to that
    // one.
    for (ParameterI* param : m_aParams) {
        if (param->get_id() == id)
            return param;
    }
    return nullptr;
}
