/*
 * Holds an ordered list of parameters that the group owns, and saves, loads and copies them.
 * Loading and copying both go through make_param(), which builds an object of the right class from
 * a kind number, and then fill that object from the reader or the source. Saving writes the kind,
 * name and style ahead of each parameter's own data, since loading needs them before the object
 * can exist. Any change to the stored fields must be made in save() and load() alike.
 */
#include "plugins/krt/krt_param_group.h"

#include <string>

#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/color_parameter.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/group_params.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/text_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

KrtParamGroupC::KrtParamGroupC(EffectI* parent, const char* name, int id) : DocKindC(parent, id)
{
    set_name(name);
}

KrtParamGroupC::~KrtParamGroupC() { drop_params(); }

// Releases what is still in the list; a parameter taken out by remove_param() is no longer there,
// so it stays with the caller.
void KrtParamGroupC::drop_params()
{
    for (ParameterI* param : m_aParams)
        DataObjectI::release(param);
    m_aParams.clear();
}

KrtParamGroupC* KrtParamGroupC::create() { return new KrtParamGroupC(); }

DocObjectI* KrtParamGroupC::create_from(DocObjectI* source) { return new KrtParamGroupC(source); }

// The numbers and colours given here are only starting values: load() follows with param->load()
// and take_from() with param->copy(). The new parameter is not added to the parent's list; that is
// left to the caller.
ParameterI* KrtParamGroupC::make_param(int kind, ParamGroupI* parent, const char* name, int id, int style)
{
    switch (kind) {
    case ParameterI::TYPE_INT:
        return IntParameterC::create(parent, name, 0, id, style, true, 0, 0, 1);
    case ParameterI::TYPE_FLOAT:
        return FloatParameterC::create(parent, name, 0.0f, id, style, true, 0.0f, 0.0f, 0.01f);
    case ParameterI::TYPE_VECTOR2: {
        const Vec2fC zero(0.0f, 0.0f);
        return Vector2ParameterC::create(parent, name, &zero, id, style, true, &zero, &zero, 0.1f);
    }
    case ParameterI::TYPE_VECTOR3: {
        const Vec3fC zero(0.0f, 0.0f, 0.0f);
        return Vector3ParameterC::create(parent, name, &zero, id, style, true, &zero, &zero, 0.1f);
    }
    case ParameterI::TYPE_COLOR: {
        const ColorC black(0.0f, 0.0f, 0.0f, 1.0f);
        return ColorParameterC::create(parent, name, &black, id, style, true);
    }
    case ParameterI::TYPE_TEXT:
        return TextParameterC::create(parent, name, name, id, style);
    case ParameterI::TYPE_FILE:
        return FileParameterC::create(parent, name, SuperClassIdC(), ClassIdC(), id, style, false);
    default:
        return nullptr;
    }
}

void KrtParamGroupC::take_from(const KrtParamGroupC& group, bool copying)
{
    // Copies are new parameters of the same kinds, owned by this group.
    take_params(take_base(group, copying), *this, m_aParams, group.m_aParams, [this](ParameterI* source) {
        // A null source, or a kind that make_param() does not know, yields null, so the copy step
        // is guarded.
        ParameterI* param = source ? make_param(source->get_type(), this, source->get_name(), source->get_id(),
                                                source->get_style())
                                   : nullptr;
        if (param)
            param->copy(source);
        return param;
    });
}

int KrtParamGroupC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
    out.note(ParamGroupI::save(writer));
    out(static_cast<int32_t>(m_iFlags));
    writer->end_chunk();

    writer->begin_chunk(CHUNK_PARAMS, CHUNK_VERSION);
    out(static_cast<int32_t>(m_aParams.size()));
    for (ParameterI* param : m_aParams) {
        // The parameter's id is carried by the chunk id itself: id 5 is written as 0x2005, and
        // load() subtracts the base to get 5 back.
        writer->begin_chunk(CHUNK_PARAM_BASE + static_cast<uint32_t>(param->get_id()), CHUNK_VERSION);
        out(static_cast<int32_t>(param->get_type()));
        out.note(writer->write_string(param->get_name()));
        out(static_cast<int32_t>(param->get_style()));
        out.note(param->save(writer));
        writer->end_chunk();
    }
    writer->end_chunk();
    return CHUNK_OK;
}

int KrtParamGroupC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        int loaded = CHUNK_OK;
        if (id == CHUNK_HEADER) {
            loaded = ParamGroupI::load(reader);
            int32_t flags = 0;
            // A result that is neither CHUNK_OK nor a failure still lets the flags be read, and
            // the result of that read then replaces it. The flags are set only after a complete
            // read.
            if (!chunk_load_failed(loaded))
                loaded = reader->read(&flags, sizeof(flags));
            if (loaded == CHUNK_OK)
                set_flags(flags);
        } else if (id == CHUNK_PARAMS) {
            int32_t count = 0;
            loaded = reader->read(&count, sizeof(count));
            // The count is outside input: the loop ends with the chunks that are there.
            for (int32_t i = 0; loaded == CHUNK_OK && i < count; ++i) {
                const int opened = reader->open_chunk();
                // A result other than CHUNK_OK that is no failure means the list ends early:
                // loaded stays CHUNK_OK and the parameters read so far are kept, even if count
                // promised more.
                if (opened != CHUNK_OK) {
                    if (chunk_load_failed(opened))
                        loaded = opened;
                    break;
                }
                const int param_id = static_cast<int>(reader->get_chunk_id() - CHUNK_PARAM_BASE);
                int32_t kind = 0;
                int32_t style = 0;
                std::string name;
                ChunkFieldReaderC in(reader);
                // Same order as in save(): kind, name, style.
                in(kind).string(name, PARAM_NAME_CAPACITY)(style);
                loaded = in.result();
                if (loaded == CHUNK_OK) {
                    // An unknown kind adds nothing and is no error, so the parameters after it get
                    // lower indexes than they had when saved.
                    if (ParameterI* param = make_param(kind, this, name.c_str(), param_id, style)) {
                        loaded = param->load(reader);
                        // Added even when its own load failed, so that the group owns the object
                        // and releases it later.
                        add_param(param);
                    }
                }
                // Closed after a failure as well, to pair with open_chunk(). An earlier failure is
                // kept; the result of closing counts only when there was none.
                const int closed = reader->close_chunk();
                if (!chunk_load_failed(loaded) && chunk_load_failed(closed))
                    loaded = closed;
            }
        }
        return loaded;
    });
}

ParameterI* KrtParamGroupC::get_param(int index) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && static_cast<size_t>(index) < m_aParams.size() ? m_aParams[index] : nullptr;
}

void KrtParamGroupC::add_param(ParameterI* param)
{
    if (param)
        m_aParams.push_back(param);
}

void KrtParamGroupC::remove_param(int index)
{
    // Erases the pointer without releasing it, and later parameters move down: after removing
    // index 1 of three, the old index 2 is index 1. A caller that still needs the parameter must
    // fetch it with get_param() first.
    if (index >= 0 && static_cast<size_t>(index) < m_aParams.size())
        m_aParams.erase(m_aParams.begin() + index);
}

void KrtParamGroupC::update_hidden_flag()
{
    // Adding, removing or loading parameters does not run this, so the caller does so afterwards.
    // Null entries are passed over, and the first visible parameter settles the answer.
    bool all_hidden = true;
    for (ParameterI* param : m_aParams) {
        if (param && !(param->get_flags() & FLAG_HIDDEN)) {
            all_hidden = false;
            break;
        }
    }
    if (all_hidden)
        add_flags(FLAG_HIDDEN);
    else
        del_flags(FLAG_HIDDEN);
}
