/*
 * Implements the layer effect around its two fixed parameter groups, its table of exposed scene
 * parameters and its renderer: ownership, chunked saving and loading, the list of groups offered
 * for editing, and box hit testing. A snapshot shell starts with none of those parts and gets its
 * groups and table through take_from, which is why the methods test the pointers first. Loading
 * clears the current scene and sets the just-loaded flag; the next scene notification or frame
 * clears that flag again. The box that hit_test reads is computed by the frame code.
 */
#include "plugins/krt/krt_player_effect.h"

#include "engine/geometry/tsg_terrain_page.h"
#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_param_group.h"
#include "plugins/krt/krt_player_groups.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"

ClassIdC KrtPlayerDescC::get_class_id() const { return CLASS_ID_KRT_PLAYER; }

// One device is required, so index 0 names the OpenGL driver and any other index yields a default
// class id.
ClassIdC KrtPlayerDescC::get_required_device(int index) const
{
    return index == 0 ? CLASS_ID_OPENGL_DRIVER : ClassIdC();
}

PluginClass::ClassDescC* krt_player_class_desc()
{
    // Built on the first call and kept until the program ends; callers must not delete the
    // pointer.
    static KrtPlayerDescC desc;
    return &desc;
}

KrtPlayerEffectC::KrtPlayerEffectC()
    : m_pTransform(new KrtTransformParamGroupC(this)),
      m_pAttributes(new KrtAttributesParamGroupC(this)),
      m_spRenderer(new TsgKiroOGLRenderer(320, 200)),
      m_pSceneParams(new KrtSceneParamsC())
{
    m_pSceneParams->set_owner(this);
    m_oTransform.set_identity();
}

// The group, table and renderer pointers keep their null initialisers here, so do_frame returns at
// once on such a shell.
KrtPlayerEffectC::KrtPlayerEffectC(DocObjectI* source) : DocKindC(source) { m_oTransform.set_identity(); }

KrtPlayerEffectC::~KrtPlayerEffectC()
{
    // The terrain links are dropped first, while the renderer and the scene table still exist.
    m_oTerrain.collect(nullptr);
    DataObjectI::release(m_pTransform);
    DataObjectI::release(m_pAttributes);
    DataObjectI::release(m_pSceneParams);
    m_spRenderer.Reset();
}

ClassIdC KrtPlayerEffectC::get_class_id() { return CLASS_ID_KRT_PLAYER; }

TsgKiroOGLRenderer* KrtPlayerEffectC::get_renderer() const { return m_spRenderer.Get(); }

void KrtPlayerEffectC::take_from(const KrtPlayerEffectC& effect, bool copying)
{
    // The base decides once how parts pass over, and that one answer is applied to all three, so
    // groups and table cannot end up under different ownership. The lambdas point a part's back
    // pointers at this effect instead of the source.
    const doc_ownership::Take take = take_base(effect, copying);
    m_pTransform = doc_ownership::take_part(take, *this, m_pTransform, effect.m_pTransform,
                                            [this](ParamGroupI* group) { group->set_parent(this); });
    m_pAttributes = doc_ownership::take_part(take, *this, m_pAttributes, effect.m_pAttributes,
                                             [this](KrtAttributesParamGroupC* group) { group->set_effect(this); });
    m_pSceneParams = doc_ownership::take_part(take, *this, m_pSceneParams, effect.m_pSceneParams,
                                              [this](KrtSceneParamsC* table) {
                                                  table->set_owner(this);
                                                  // The exposed groups have parents of their own, so
                                                  // setting the table's owner is not enough; empty
                                                  // slots are skipped.
                                                  for (int i = 0; i < table->get_group_count(); ++i) {
                                                      if (KrtParamGroupC* group = table->get_group_at(i))
                                                          group->set_parent(this);
                                                  }
                                              });
}

int KrtPlayerEffectC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_EFFECT, CHUNK_VERSION);
    EffectI::save(writer);
    writer->end_chunk();
    writer->begin_chunk(CHUNK_FRAME_TIME, CHUNK_VERSION);
    // The copy into an int32_t fixes the stored size at four bytes, which load reads back with the
    // same type.
    const int32_t frame_time = m_iLastFrameTime;
    writer->write(&frame_time, sizeof(frame_time));
    writer->end_chunk();
    // A missing part writes no chunk at all, and load leaves a part alone when its chunk is
    // absent.
    if (m_pTransform) {
        writer->begin_chunk(CHUNK_TRANSFORM, CHUNK_VERSION);
        m_pTransform->save(writer);
        writer->end_chunk();
    }
    int result = 0;
    if (m_pAttributes) {
        writer->begin_chunk(CHUNK_ATTRIBUTES, CHUNK_VERSION);
        result = m_pAttributes->save(writer);
        writer->end_chunk();
    }
    if (m_pSceneParams) {
        writer->begin_chunk(CHUNK_SCENE_PARAMS, CHUNK_VERSION);
        m_pSceneParams->save(writer);
        writer->end_chunk();
    }
    return result;
}

int KrtPlayerEffectC::load(ChunkFileReaderC* reader)
{
    const int result = load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        switch (id) {
        case CHUNK_EFFECT:
            return EffectI::load(reader);
        case CHUNK_FRAME_TIME: {
            // A short read is not an error here: the next frame sets it anyway.
            int32_t frame_time = 0;
            if (reader->read(&frame_time, sizeof(frame_time)) == CHUNK_OK)
                m_iLastFrameTime = frame_time;
            return CHUNK_OK;
        }
        case CHUNK_TRANSFORM:
            return m_pTransform ? m_pTransform->load(reader) : CHUNK_OK;
        case CHUNK_ATTRIBUTES:
            return m_pAttributes ? m_pAttributes->load(reader) : CHUNK_OK;
        case CHUNK_SCENE_PARAMS:
            // Any failure of the table is turned into this effect's own code, so a caller can tell
            // it from a failure in the other chunks.
            if (m_pSceneParams && m_pSceneParams->load(reader) != CHUNK_OK)
                return LOAD_SCENE_PARAMS_FAILED;
            return CHUNK_OK;
        // Unknown chunk ids count as success, so they do not stop the load.
        default:
            return CHUNK_OK;
        }
    });
    if (chunk_load_failed(result))
        return result;
    // Reached only after a successful load. The flag tells the next scene notification to keep the
    // table just read instead of clearing and rebinding it.
    m_pCurrentScene = nullptr;
    m_bJustLoaded = true;
    return CHUNK_OK;
}

int KrtPlayerEffectC::get_gizmo_count()
{
    // The notification may rebind or clear the table, so it has to come before the groups are
    // counted. With two fixed groups and three exposed ones the result is 5.
    if (m_pAttributes)
        m_pAttributes->notify_parent(KrtAttributesParamGroupC::SCENE, m_iLastFrameTime);
    int count = GIZMO_FIXED_COUNT;
    if ((m_pCurrentScene || m_bJustLoaded) && m_pSceneParams)
        count += m_pSceneParams->get_group_count();
    return count;
}

ParamGroupI* KrtPlayerEffectC::get_gizmo(int index)
{
    if (index == GIZMO_TRANSFORM)
        return m_pTransform;
    if (index == GIZMO_ATTRIBUTES)
        return m_pAttributes;
    // This is the same condition get_gizmo_count uses, so the indices it counts are the ones
    // answered here. Index 4 maps to exposed group 2; a negative index gives null.
    if (index < GIZMO_FIXED_COUNT || !(m_pCurrentScene || m_bJustLoaded) || !m_pSceneParams)
        return nullptr;
    KrtParamGroupC* group = m_pSceneParams->get_group_at(index - GIZMO_FIXED_COUNT);
    if (group)
        group->set_parent(this);
    return group;
}

void KrtPlayerEffectC::set_position_range(const Vec2fC* min, const Vec2fC* max)
{
    auto* position = m_pTransform ? static_cast<Vector2ParameterC*>(
                                        m_pTransform->get_param(KrtTransformParamGroupC::POSITION))
                                  : nullptr;
    if (!position)
        return;
    if (UndoRecorderI* undo = get_undo()) {
        // begin_edit hands back the recorder that was set before, and set_undo puts it back, so
        // later edits do not land in this undo step.
        UndoRecorderI* previous = position->begin_edit(undo);
        position->set_min_max(min, max);
        position->set_undo(previous);
    } else {
        position->set_min_max(min, max);
    }
}

void KrtPlayerEffectC::link_main_file(int time, FileHandleC* handle)
{
    auto* scene = m_pAttributes ? static_cast<FileParameterC*>(
                                      m_pAttributes->get_param(KrtAttributesParamGroupC::SCENE))
                                : nullptr;
    if (!scene)
        return;
    // Same pattern as in set_position_range: the recorder is attached for this one change only.
    if (UndoRecorderI* undo = get_undo()) {
        UndoRecorderI* previous = scene->begin_edit(undo);
        scene->set_value(time, handle);
        scene->set_undo(previous);
    } else {
        scene->set_value(time, handle);
    }
}

ParameterI* KrtPlayerEffectC::get_transform_param(int handle_kind)
{
    if (!m_pTransform)
        return nullptr;
    if (handle_kind == HANDLE_POSITION)
        return m_pTransform->get_param(KrtTransformParamGroupC::POSITION);
    if (handle_kind == HANDLE_SCALE)
        return m_pTransform->get_param(KrtTransformParamGroupC::SCALE);
    return nullptr;
}

bool KrtPlayerEffectC::hit_test(const Vec2fC* point)
{
    // The box as drawn: a mirrored axis has its corners the other way round.
    const Box2fC box = m_oBox.normalized();
    // Edges count as inside and a null point misses. A box stored with x from 160 to -160 is
    // tested as -160 to 160.
    return point && point->x >= box.min.x && point->x <= box.max.x && point->y >= box.min.y &&
           point->y <= box.max.y;
}
