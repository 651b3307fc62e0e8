/*
 * Implements the two fixed parameter groups and what happens when the linked scene changes. The
 * common base stores four parameters per group, each in its own chunk, using tables of chunk ids
 * and save order that the derived groups pass in. The attributes group also keeps a pointer to its
 * effect: its notify_parent compares the linked scene with the effect's current one, relabels the
 * camera parameter, and fills or clears the exposed parameter table. It records the new scene on
 * the effect last, since that step resets the just-loaded flag it has tested.
 */
#include "plugins/krt/krt_player_groups.h"

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_node.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/group_params.h"
#include "player/sdk/int_parameter.h"
#include "player/sdk/tick_clock.h"
#include "player/sdk/vector2_parameter.h"
#include "plugins/krt/krt_player_effect.h"
#include "plugins/krt/krt_scene_importer.h"
#include "plugins/krt/krt_scene_params.h"

namespace {

// Indexed by parameter index, not by position in the file. Stored documents find their parameters
// by these ids, so a changed id would make load skip the old value. Both groups can use the same
// ids because the effect wraps each group in a chunk of its own.
constexpr uint32_t TRANSFORM_CHUNKS[4] = {0x2000, 0x3000, 0x4000, 0x5000};
constexpr int TRANSFORM_ORDER[4] = {0, 1, 2, 3};
// These ids do not rise with the index: parameter 2 is written under 0x7000 and parameter 3 under
// 0x5000.
constexpr uint32_t ATTRIBUTES_CHUNKS[4] = {0x2000, 0x4000, 0x7000, 0x5000};
constexpr int ATTRIBUTES_ORDER[4] = {0, 1, 2, 3};

// The highest camera index an unlinked effect accepts.
constexpr int CAMERA_LIMIT = 65536;

}  // namespace

// The tables are referred to, not copied, so they must outlive the group; the constants above do.
KrtFixedParamGroupC::KrtFixedParamGroupC(EffectI* parent, const char* name, const uint32_t (&aChunks)[PARAM_COUNT],
                                         const int (&aSaveOrder)[PARAM_COUNT])
    : DocKindC(parent, 0), m_auChunks(aChunks), m_aiSaveOrder(aSaveOrder)
{
    set_name(name);
}

// Snapshot form: it sets no name and creates no parameters, which arrive through take_from.
KrtFixedParamGroupC::KrtFixedParamGroupC(DocObjectI* source, const uint32_t (&aChunks)[PARAM_COUNT],
                                         const int (&aSaveOrder)[PARAM_COUNT])
    : DocKindC(source), m_auChunks(aChunks), m_aiSaveOrder(aSaveOrder)
{
}

KrtFixedParamGroupC::~KrtFixedParamGroupC()
{
    // Each slot is nulled after its release, so no stale pointer is left for the base destructors
    // that follow.
    for (ParameterI*& param : m_apParams) {
        DataObjectI::release(param);
        param = nullptr;
    }
}

void KrtFixedParamGroupC::take_from(const KrtFixedParamGroupC& group, bool copying)
{
    take_params(take_base(group, copying), *this, m_apParams, group.m_apParams);
}

int KrtFixedParamGroupC::save(ChunkWriterI* writer)
{
    writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
    ParamGroupI::save(writer);
    writer->end_chunk();
    int result = 0;
    for (int n = 0; n < PARAM_COUNT; ++n) {
        // The order table picks which parameter comes next, and the chunk id is then looked up by
        // parameter index, so reordering the output does not change the ids.
        const int index = m_aiSaveOrder[n];
        if (!m_apParams[index])
            continue;
        writer->begin_chunk(m_auChunks[index], CHUNK_VERSION);
        // Each pass overwrites the result, so the caller gets that of the last parameter written,
        // or 0 when there was none.
        result = m_apParams[index]->save(writer);
        writer->end_chunk();
    }
    return result;
}

int KrtFixedParamGroupC::load(ChunkFileReaderC* reader)
{
    return load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        if (id == CHUNK_HEADER)
            return ParamGroupI::load(reader);
        for (int i = 0; i < PARAM_COUNT; ++i) {
            // Chunks are matched by id and may come in any order. An unknown id, or one whose
            // parameter is missing, falls through to success.
            if (m_auChunks[i] == id && m_apParams[i])
                return m_apParams[i]->load(reader);
        }
        return CHUNK_OK;
    });
}

ParameterI* KrtFixedParamGroupC::get_param(int index) const
{
    // An index out of range gives null, and so does an empty slot, so callers have to allow for
    // both.
    return index >= 0 && index < PARAM_COUNT ? m_apParams[index] : nullptr;
}

KrtTransformParamGroupC::KrtTransformParamGroupC(EffectI* parent)
    : KrtFixedParamGroupC(parent, "Transform", TRANSFORM_CHUNKS, TRANSFORM_ORDER)
{
    const Vec2fC zero(0.0f, 0.0f);
    const Vec2fC unit(1.0f, 1.0f);
    // The equal range ends leave these parameters unclamped, so Scale can go negative and mirror
    // the layer. KrtPlayerEffectC::set_position_range can give Position a real range later.
    m_apParams[POSITION] = Vector2ParameterC::create(this, "Position", &zero, POSITION, 0x81, true, &zero, &zero, 0.1f);
    m_apParams[SCALE] = Vector2ParameterC::create(this, "Scale", &unit, SCALE, 0x21, true, &zero, &zero, 0.01f);
    m_apParams[TIME_SHIFT] = FloatParameterC::create(this, "Time Shift", 0.0f, TIME_SHIFT, 1, true, 0.0f, 0.0f, 0.01f);
    m_apParams[TIME_SCALE] = FloatParameterC::create(this, "Time Scale", 1.0f, TIME_SCALE, 1, true, 0.0f, 0.0f, 0.01f);
}

KrtTransformParamGroupC::KrtTransformParamGroupC(DocObjectI* source)
    : KrtFixedParamGroupC(source, TRANSFORM_CHUNKS, TRANSFORM_ORDER)
{
}

KrtAttributesParamGroupC::KrtAttributesParamGroupC(KrtPlayerEffectC* effect)
    : KrtFixedParamGroupC(effect, "Attributes", ATTRIBUTES_CHUNKS, ATTRIBUTES_ORDER), m_pEffect(effect)
{
    const Vec2fC size(320.0f, 200.0f);
    const Vec2fC zero(0.0f, 0.0f);
    m_apParams[SIZE] = Vector2ParameterC::create(this, "Size", &size, SIZE, 1, true, &zero, &zero, 1.0f);
    // The wide limit holds until a scene is linked; relabel_cameras then narrows it to the cameras
    // that scene has.
    m_apParams[CAMERA] = IntParameterC::create(this, "Camera", 0, CAMERA, 2, true, 0, CAMERA_LIMIT, 1);
    m_apParams[SCENE] =
        FileParameterC::create(this, "Scene", SUPER_CLASS_IMPORTER, CLASS_ID_KRT_SCENE, SCENE, 8, false);
    IntParameterC* override_state = IntParameterC::create(this, "Override State", 0, OVERRIDE_STATE, 2, true, 0, 1, 1);
    override_state->add_label(0, "No");
    override_state->add_label(1, "Yes");
    m_apParams[OVERRIDE_STATE] = override_state;
}

KrtAttributesParamGroupC::KrtAttributesParamGroupC(DocObjectI* source)
    : KrtFixedParamGroupC(source, ATTRIBUTES_CHUNKS, ATTRIBUTES_ORDER)
{
}

void KrtAttributesParamGroupC::restore(const DocObjectI* other)
{
    KrtFixedParamGroupC::restore(other);
    const auto* group = dynamic_cast<const KrtAttributesParamGroupC*>(other);
    // The effect pointer is taken over only when the two groups share their parts; otherwise this
    // group keeps its own.
    if (group && doc_ownership::how(*this, *group, false) == doc_ownership::Take::SHARE)
        m_pEffect = group->m_pEffect;
}

void KrtAttributesParamGroupC::set_effect(KrtPlayerEffectC* effect)
{
    // The effect is held twice, as a typed pointer here and as the parent in the base, and both
    // must change together.
    m_pEffect = effect;
    set_parent(effect);
}

ImportableI* KrtAttributesParamGroupC::get_scene(int time) const
{
    auto* link = static_cast<FileParameterC*>(m_apParams[SCENE]);
    if (!link)
        return nullptr;
    FileHandleC* file = nullptr;
    int local_time = 0;
    // Only the file is wanted; the local time that comes with it is dropped. No link, no file or
    // nothing imported gives null.
    link->get_value(time, file, local_time);
    return file ? file->get_importable() : nullptr;
}

void KrtAttributesParamGroupC::relabel_cameras(KrtSceneImporterC* scene)
{
    auto* camera = static_cast<IntParameterC*>(m_apParams[CAMERA]);
    if (!camera)
        return;
    // Borrows the recorder of "Scene", so the new labels and range are recorded in the same place
    // as the link that caused them.
    UndoRecorderI* previous = camera->begin_edit(m_apParams[SCENE] ? m_apParams[SCENE]->get_undo() : nullptr);
    camera->clear_labels();
    const int count = scene->get_camera_count();
    for (int i = 0; i < count; ++i) {
        // A missing node gets no label, but the others keep their indices. The null test on the
        // name gives an unnamed camera an empty label.
        if (TsgCameraNode* node = scene->get_camera_node(i))
            camera->add_label(i, node->GetName() ? node->GetName() : "");
    }
    // Only indices that name a camera; equal ends would switch the clamp off.
    camera->set_min_max(0, count > 0 ? count - 1 : 0);
    camera->add_flags(ParameterI::FLAG_RANGE);
    camera->set_undo(previous);
}

int KrtAttributesParamGroupC::notify_parent(int param_id, int time)
{
    int result = 0;
    if (param_id == SCENE && m_pEffect) {
        // Reports 1 for a scene notification even if the link turns out unchanged.
        result = 1;
        ImportableI* linked = get_scene(time);
        // An unchanged link is ignored, so repeated calls from get_gizmo_count do not rebuild the
        // table. After a load the block runs once even when the scene is null.
        if (m_pEffect->is_just_loaded() || linked != m_pEffect->get_current_scene()) {
            KrtSceneParamsC* params = m_pEffect->scene_params();
            KrtSceneImporterC* scene = as_krt_scene(linked);
            if (scene) {
                relabel_cameras(scene);
                // A loaded document brings its table along: only a new link binds.
                if (!m_pEffect->is_just_loaded() && params) {
                    // Entries of the previous scene go before the new one binds; otherwise both
                    // would stand in the table.
                    params->clear();
                    // No device exists outside a frame, so the context gets null for it and the
                    // clock that initialize copied.
                    TsgHostContext context(nullptr, &shared_tick_clock());
                    context.m_pParams = params;
                    TsgStream stream;
                    if (TsgNode* root = scene->get_root()->Get())
                        stream.Insert(root);
                    {
                        // The context is on the stack only while the stream binds, and is gone
                        // before the hidden flags are worked out from the filled table.
                        TsgHostContextScope scope(context);
                        stream.BindToHost(&context);
                    }
                    params->update_hidden_flags();
                }
            } else if (params) {
                // With no KRT scene linked there is nothing to expose, so the table is emptied,
                // even straight after a load.
                params->clear();
            }
            m_pEffect->set_current_scene(linked);
        }
    }
    // Passed on last, so that whoever is told sees the new labels, table and current scene.
    KrtFixedParamGroupC::notify_parent(param_id, time);
    return result;
}
