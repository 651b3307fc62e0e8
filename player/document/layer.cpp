/*
 * Saves, loads, copies and owns the parts of a layer: name, flags, an active range and a list of
 * effects. Saving writes one settings chunk, then a chunk per effect; loading goes through the
 * chunks, builds effects from their class ids and hands them to insert_effect, which sets their
 * parent. Copying goes through take_from, where doc_ownership decides how parts are shared or
 * duplicated. The parent scene is a plain pointer, neither saved nor released here.
 */
#include "player/document/layer.h"

#include "player/document/typed_class.h"
#include "player/sdk/active_range.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/effect.h"
#include "player/sdk/undo_recorder.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

LayerC::LayerC() : m_pActiveRange(new ActiveRangeC()) {}

// m_pActiveRange keeps its null default here, so code that uses the range must allow for null
// until take_from or load supplies one.
LayerC::LayerC(DocObjectI* source) { set_source(source); }

LayerC::~LayerC()
{
    DataObjectI::release(m_pActiveRange);
    drop_effects();
}

void LayerC::drop_effects()
{
    for (EffectI* effect : m_aEffects)
        DataObjectI::release(effect);
    m_aEffects.clear();
}

LayerC* LayerC::create_layer(SceneC* scene)
{
    auto* layer = new LayerC();
    layer->m_pParent = scene;
    return layer;
}

LayerC* LayerC::create() { return new LayerC(); }

DocObjectI* LayerC::create_from(DocObjectI* source) { return new LayerC(source); }

void LayerC::take_from(const LayerC& layer, bool copying)
{
    // Decided before any field is touched, so NOTHING leaves the layer as it was.
    const doc_ownership::Take take = doc_ownership::how(*this, layer, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    m_sName = layer.m_sName;
    m_iFlags = layer.m_iFlags;
    // The parent stays: only the scene that holds a layer sets it.
    m_pActiveRange = doc_ownership::take_part(take, *this, m_pActiveRange, layer.m_pActiveRange);
    std::vector<EffectI*> effects = doc_ownership::take_parts(take, m_aEffects, layer.m_aEffects, [this](EffectI* effect) {
        auto* duplicate = static_cast<EffectI*>(effect->duplicate());
        // The duplicates belong to this layer, not to the other.
        duplicate->set_parent(this);
        return duplicate;
    });
    // Needs the old and the new list side by side to find the dropped effects, so m_aEffects is
    // replaced afterwards.
    doc_ownership::let_go_of_dropped(*this, m_aEffects, effects);
    m_aEffects = std::move(effects);
}

int LayerC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_SETTINGS, CHUNK_VERSION);
    out.string(m_sName, NAME_MAX_LENGTH)(static_cast<int32_t>(m_iFlags));
    // The range lies inside the settings chunk, right after name and flags, and load reads it at
    // the same place.
    if (m_pActiveRange)
        out.note(m_pActiveRange->save(writer));
    writer->end_chunk();
    // Effects A, B, C are written as C, B, A; front insertion on load then gives C, B C and
    // finally A B C.
    for (auto it = m_aEffects.rbegin(); it != m_aEffects.rend(); ++it) {
        EffectI* effect = *it;
        const ClassIdC class_id = effect->get_class_id();
        const char* class_name = effect->get_class_name();
        writer->begin_chunk(CHUNK_EFFECT, CHUNK_VERSION);
        out(class_id.get_first())(class_id.get_second()).string(class_name ? class_name : "", NAME_MAX_LENGTH);
        out.note(effect->save(writer));
        writer->end_chunk();
    }
    // Any failed write is reported, not only the last one.
    return out.result();
}

int LayerC::load_effect(ChunkFileReaderC* reader)
{
    uint32_t first = 0;
    uint32_t second = 0;
    std::string class_name;
    ChunkFieldReaderC in(reader);
    in(first)(second).string(class_name, NAME_MAX_LENGTH + 1);
    if (in.result() != CHUNK_OK)
        return in.result();
    const ClassIdC class_id(first, second);
    // The id pair picks the class, while the stored name serves the error text alone. The cast to
    // EffectI below relies on CLASS_TYPE_EFFECT being the one type asked for.
    TypedClassResult created;
    DataObjectI* object =
        create_typed_class(reader->get_class_registry(), class_id, {CLASS_TYPE_EFFECT}, created);
    if (!object) {
        reader->add_error(typed_class_error("Load Layer: Effect ", class_name.c_str(), class_id,
                                            "cannot be created. Propably missing DLL.",
                                            " is not an effect class.", created)
                              .c_str());
        return CHUNK_ERROR;
    }
    auto* effect = static_cast<EffectI*>(object);
    const int result = effect->load(reader);
    // Inserted even when its load failed, so the layer owns the effect and will release it.
    insert_effect(effect);
    return result;
}

int LayerC::load(ChunkFileReaderC* reader)
{
    return load_chunk_level(reader, [&](uint32_t id, uint32_t version) -> int {
        // A chunk of another version or id yields CHUNK_OK, so it does not make the load fail.
        const bool known = version == CHUNK_VERSION;
        int loaded = CHUNK_OK;
        if (known && id == CHUNK_SETTINGS) {
            ChunkFieldReaderC in(reader);
            in.string(m_sName, NAME_MAX_LENGTH + 1)(m_iFlags);
            loaded = in.result();
            if (loaded == CHUNK_OK) {
                if (!m_pActiveRange)
                    m_pActiveRange = new ActiveRangeC();
                loaded = m_pActiveRange->load(reader);
            }
        } else if (known && id == CHUNK_EFFECT) {
            loaded = load_effect(reader);
        }
        return loaded;
    });
}

int LayerC::insert_effect(EffectI* effect)
{
    // Null changes nothing; the result is then the current count - 1, which is -1 for an empty
    // layer.
    if (!effect)
        return get_effect_count() - 1;
    // The recorder hears of the effect before the list and the parent change.
    if (UndoRecorderI* recorder = get_undo())
        recorder->record_event(effect, UndoRecorderI::EVENT_ADDED);
    m_aEffects.insert(m_aEffects.begin(), effect);
    effect->set_parent(this);
    return get_effect_count() - 1;
}

EffectI* LayerC::get_effect(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_aEffects.size() ? m_aEffects[index] : nullptr;
}
