/*
 * Builds the Scene effect's parameters and carries them to and from chunks, so that a document can
 * hold the effect without anything being drawn. An effect made by the default constructor creates
 * its two parameter groups and owns them; one made from a source starts with null groups and
 * borrows another effect's through restore. The accessors look a parameter up by its id in its
 * group at each call, and give null while the groups are null. What save writes, load must find
 * again: three chunks, each at version 1.
 */
#include "content/show_scene_effect.h"

#include "player/sdk/chunk_fields.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/param_list_group.h"
#include "player/sdk/vector2_parameter.h"

ShowSceneEffectC::ShowSceneEffectC()
{
    // The Scene effect's own parameters, in its order and with its values.
    const Vec2fC origin(0.0f, 0.0f);
    const Vec2fC unit(1.0f, 1.0f);
    m_pTransform = ParamListGroupC::create(this, "Transform", GROUP_TRANSFORM);
    m_pTransform->add_param(Vector2ParameterC::create(m_pTransform, "Position", &origin, PARAM_POSITION, 129, true,
                                                      &origin, &origin, 0.1f));
    m_pTransform->add_param(
        Vector2ParameterC::create(m_pTransform, "Scale", &unit, PARAM_SCALE, 33, true, &origin, &origin, 0.01f));
    // Ids count from 0 again in this group: PARAM_SCENE is 0 just as PARAM_POSITION is, so an id
    // means something only together with its group.
    m_pAttributes = ParamListGroupC::create(this, "Attributes", GROUP_ATTRIBUTES);
    m_pAttributes->add_param(
        FileParameterC::create(m_pAttributes, "Scene", SuperClassIdC(), CLASS_ID_SCENE_IMPORTER, PARAM_SCENE, 8, true));
    IntParameterC* clear =
        IntParameterC::create(m_pAttributes, "Clear Layout", 1, PARAM_CLEAR_LAYOUT, 2, true, 0, 1, 1);
    clear->add_label(1, "On");
    clear->add_label(0, "Off");
    m_pAttributes->add_param(clear);
    // get_transform hands out this member's address and nothing here changes it later, so both
    // constructors have to set it.
    m_oTransform.set_identity();
}

ShowSceneEffectC::ShowSceneEffectC(DocObjectI* source) : EffectI(source) { m_oTransform.set_identity(); }

ShowSceneEffectC::~ShowSceneEffectC()
{
    // Only an effect without a source made its groups. A restored one points at groups that belong
    // to another effect, and releasing them here would pull them from under their owner.
    if (!m_pSource) {
        DataObjectI::release(m_pTransform);
        DataObjectI::release(m_pAttributes);
    }
}

ShowSceneEffectC* ShowSceneEffectC::create() { return new ShowSceneEffectC(); }

DocObjectI* ShowSceneEffectC::create_from(DocObjectI* source) { return new ShowSceneEffectC(source); }

// Copies values into the groups this effect already holds, so the two effects stay independent,
// unlike after restore. While its own groups are null, only the base class's part is copied.
void ShowSceneEffectC::copy(const DocObjectI* other)
{
    const auto* effect = dynamic_cast<const ShowSceneEffectC*>(other);
    if (!effect || effect == this)
        return;
    EffectI::copy(other);
    if (m_pTransform && effect->m_pTransform)
        m_pTransform->copy(effect->m_pTransform);
    if (m_pAttributes && effect->m_pAttributes)
        m_pAttributes->copy(effect->m_pAttributes);
}

void ShowSceneEffectC::restore(const DocObjectI* other)
{
    const auto* effect = dynamic_cast<const ShowSceneEffectC*>(other);
    if (!effect || effect == this)
        return;
    EffectI::restore(other);
    // The pointers are taken, not the values: from here on both effects share the same groups, and
    // a change made through one shows in the other.
    m_pTransform = effect->m_pTransform;
    m_pAttributes = effect->m_pAttributes;
}

int ShowSceneEffectC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_EFFECT, 1);
    // A failing part does not end the save: its result is noted and the remaining chunks are still
    // written, so every begin_chunk keeps its end_chunk.
    out.note(EffectI::save(writer));
    writer->end_chunk();
    writer->begin_chunk(CHUNK_TRANSFORM, 1);
    out.note(m_pTransform->save(writer));
    writer->end_chunk();
    writer->begin_chunk(CHUNK_ATTRIBUTES, 1);
    out.note(m_pAttributes->save(writer));
    writer->end_chunk();
    return out.result();
}

int ShowSceneEffectC::load(ChunkFileReaderC* reader)
{
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        int loaded = CHUNK_OK;
        // A chunk with an unknown id or another version is opened and closed with its content
        // unread, and that counts as success.
        if (reader->get_chunk_version() == 1 && m_pTransform && m_pAttributes) {
            switch (reader->get_chunk_id()) {
            case CHUNK_EFFECT: loaded = EffectI::load(reader); break;
            case CHUNK_TRANSFORM: loaded = m_pTransform->load(reader); break;
            case CHUNK_ATTRIBUTES: loaded = m_pAttributes->load(reader); break;
            default: break;
            }
        }
        if (chunk_load_failed(loaded))
            return loaded;
        // The loop's condition overwrites `result` with the next open_chunk, so a failed close has
        // to be caught before going round again.
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    return result == CHUNK_END ? CHUNK_OK : result;
}

ParamGroupI* ShowSceneEffectC::get_gizmo(int index)
{
    switch (index) {
    case 0: return m_pTransform;
    case 1: return m_pAttributes;
    default: return nullptr;
    }
}

void ShowSceneEffectC::set_position_range(const Vec2fC* min, const Vec2fC* max)
{
    Vector2ParameterC* param = position();
    if (!param || !min || !max)
        return;
    // The former recorder is kept only to be put back after the change. A return added between
    // these lines would leave the parameter with the wrong one.
    UndoRecorderI* former = param->begin_edit(get_undo());
    param->set_min_max(min, max);
    param->set_undo(former);
}

ParameterI* ShowSceneEffectC::get_transform_param(int handle_kind)
{
    switch (handle_kind) {
    case HANDLE_POSITION: return position();
    case HANDLE_SCALE: return scale();
    default: return nullptr;
    }
}

Vector2ParameterC* ShowSceneEffectC::position() const
{
    // The cast is unchecked and rests on the constructor having put a Vector2 parameter under this
    // id. Change the type there and it must change here too.
    return m_pTransform ? static_cast<Vector2ParameterC*>(m_pTransform->find_param(PARAM_POSITION)) : nullptr;
}

Vector2ParameterC* ShowSceneEffectC::scale() const
{
    return m_pTransform ? static_cast<Vector2ParameterC*>(m_pTransform->find_param(PARAM_SCALE)) : nullptr;
}

FileParameterC* ShowSceneEffectC::scene() const
{
    return m_pAttributes ? static_cast<FileParameterC*>(m_pAttributes->find_param(PARAM_SCENE)) : nullptr;
}

IntParameterC* ShowSceneEffectC::clear_layout() const
{
    return m_pAttributes ? static_cast<IntParameterC*>(m_pAttributes->find_param(PARAM_CLEAR_LAYOUT)) : nullptr;
}
