/*
 * Keeps a scene's settings, markers and layers and moves them to and from chunks. Saving writes
 * the settings and two further fixed chunks, then one chunk per layer and per marker; loading runs
 * through read_chunks, which picks the handling by chunk id and sorts the markers at the end. The
 * scene owns its layers: it makes itself their parent and releases them in drop_layers. Copying
 * goes through take_from, with doc_ownership deciding how layers are shared or duplicated.
 */
#include "player/document/scene.h"

#include <algorithm>
#include <cstdio>

#include "player/document/layer.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/effect.h"

namespace {

constexpr uint32_t CHUNK_VERSION = 1;

}  // namespace

SceneC::~SceneC() { drop_layers(); }

void SceneC::drop_layers()
{
    for (LayerC* layer : m_aLayers)
        DataObjectI::release(layer);
    m_aLayers.clear();
}

SceneC* SceneC::create() { return new SceneC(); }

DocObjectI* SceneC::create_from(DocObjectI* source) { return new SceneC(source); }

void SceneC::take_fields(const SceneC& other)
{
    m_sName = other.m_sName;
    m_iTempo = other.m_iTempo;
    m_iAccuracy = other.m_iAccuracy;
    m_iSpareWord = other.m_iSpareWord;
    m_iBeats = other.m_iBeats;
    m_aMarkers = other.m_aMarkers;
    m_iWordA = other.m_iWordA;
    m_iWordB = other.m_iWordB;
    m_cClearColor = other.m_cClearColor;
}

void SceneC::take_from(const SceneC& scene, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, scene, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    take_fields(scene);
    std::vector<LayerC*> layers = doc_ownership::take_parts(take, m_aLayers, scene.m_aLayers, [this](LayerC* layer) {
        auto* duplicate = static_cast<LayerC*>(layer->duplicate());
        // The duplicate must point to this scene, not to the one its original belongs to.
        duplicate->set_parent(this);
        return duplicate;
    });
    // Compares the old list with the new one, so it has to run before m_aLayers is overwritten.
    doc_ownership::let_go_of_dropped(*this, m_aLayers, layers);
    m_aLayers = std::move(layers);
}

int SceneC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_SETTINGS, CHUNK_VERSION);
    out.string(m_sName, NAME_MAX_LENGTH);
    // read_settings takes these seven numbers in the same order; a change on one side alone would
    // put values into the wrong fields.
    out(int32_t(m_iWidth))(int32_t(m_iHeight))(int32_t(m_iLength))(int32_t(m_iTempo))(int32_t(m_iBeats))(
        int32_t(m_iSpareWord))(int32_t(m_iAccuracy));
    writer->end_chunk();
    writer->begin_chunk(CHUNK_WORD_B, CHUNK_VERSION);
    out(int32_t(m_iWordB));
    writer->end_chunk();
    writer->begin_chunk(CHUNK_CLEAR_COLOR, CHUNK_VERSION);
    out(m_cClearColor.r)(m_cClearColor.g)(m_cClearColor.b)(m_cClearColor.a);
    writer->end_chunk();
    // Written first to last, since loading appends: the order survives without the reversal that
    // effects need.
    for (LayerC* layer : m_aLayers) {
        writer->begin_chunk(CHUNK_LAYER, CHUNK_VERSION);
        out.note(layer->save(writer));
        writer->end_chunk();
    }
    for (const MarkerC& marker : m_aMarkers) {
        writer->begin_chunk(CHUNK_MARKER, CHUNK_VERSION);
        out.string(marker.m_sName, NAME_MAX_LENGTH)(int32_t(marker.m_iTime));
        writer->end_chunk();
    }
    // Any failed write is reported, not only the last one.
    return out.result();
}

int SceneC::load(ChunkFileReaderC* reader) { return read_chunks(reader, false); }

int SceneC::read_settings(ChunkFileReaderC* reader)
{
    std::string name;
    // Everything is read into locals first, so a failed read or refused values leave the scene's
    // settings untouched.
    int32_t width = 0, height = 0, length = 0, tempo = 0, beats = 0, spare = 0, accuracy = 0;
    ChunkFieldReaderC in(reader);
    in.string(name, NAME_MAX_LENGTH + 1)(width)(height)(length)(tempo)(beats)(spare)(accuracy);
    if (in.result() != CHUNK_OK)
        return in.result();
    // Every clock divides by these.
    if (tempo <= 0 || beats <= 0 || accuracy <= 0) {
        // Large enough: with three numbers of 11 characters the text has 105.
        char text[160];
        std::snprintf(text, sizeof(text),
                      "Load Scene: Settings with tempo %d, beats %d and accuracy %d cannot be played.",
                      int(tempo), int(beats), int(accuracy));
        reader->add_error(text);
        return CHUNK_ERROR;
    }
    m_sName = name;
    m_iWidth = width;
    m_iHeight = height;
    m_iLength = length;
    m_iTempo = tempo;
    m_iBeats = beats;
    m_iSpareWord = spare;
    m_iAccuracy = accuracy;
    return CHUNK_OK;
}

int SceneC::read_chunks(ChunkFileReaderC* reader, bool keep_settings)
{
    const int result = load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
        int loaded = CHUNK_OK;
        ChunkFieldReaderC in(reader);
        switch (id) {
        case CHUNK_SETTINGS:
            // With keep_settings the chunk is passed over with CHUNK_OK and the scene keeps its
            // values, while the other chunks still load.
            if (!keep_settings)
                loaded = read_settings(reader);
            break;
        case CHUNK_WORD_B:
            loaded = in(m_iWordB).result();
            break;
        case CHUNK_CLEAR_COLOR:
            loaded = in(m_cClearColor.r)(m_cClearColor.g)(m_cClearColor.b)(m_cClearColor.a).result();
            break;
        case CHUNK_LAYER: {
            LayerC* layer = LayerC::create_layer(this);
            loaded = layer->load(reader);
            // Added even when its load failed, so the scene owns the layer and releases it later.
            m_aLayers.push_back(layer);
            break;
        }
        case CHUNK_MARKER: {
            std::string name;
            int32_t time = 0;
            loaded = in.string(name, NAME_MAX_LENGTH + 1)(time).result();
            // A marker that was not read completely is left out.
            if (loaded == CHUNK_OK)
                add_marker(time, name.c_str());
            break;
        }
        default:
            break;
        }
        return loaded;
    });
    // A failed load returns before the sort: what was read so far stays in the scene, with new
    // markers in file order.
    if (result != CHUNK_OK)
        return result;
    sort_markers();
    return CHUNK_OK;
}

LayerC* SceneC::get_layer(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_aLayers.size() ? m_aLayers[index] : nullptr;
}

void SceneC::add_marker(int time, const char* name)
{
    // A time holds one marker and the latest wins: adding "b" at 100 removes an "a" at 100. The
    // new one goes to the end, so the list is out of time order until sort_markers runs.
    std::erase_if(m_aMarkers, [time](const MarkerC& marker) { return marker.m_iTime == time; });
    m_aMarkers.push_back({time, name ? name : ""});
}

void SceneC::sort_markers()
{
    // std::sort may reorder equal elements, which does not matter while add_marker keeps the times
    // distinct.
    std::sort(m_aMarkers.begin(), m_aMarkers.end(),
              [](const MarkerC& a, const MarkerC& b) { return a.m_iTime < b.m_iTime; });
}

const SceneC::MarkerC* SceneC::get_marker(int index) const
{
    // The pointer leads into the vector, so it is good only until markers are added, sorted or
    // replaced.
    return index >= 0 && static_cast<size_t>(index) < m_aMarkers.size() ? &m_aMarkers[index] : nullptr;
}

void SceneC::initialize_effects(int reason, DeviceRegistryC* devices, TickClockC* time_context)
{
    // Runs layer by layer in list order, and within a layer from effect 0 upwards.
    for (LayerC* layer : m_aLayers) {
        for (int i = 0; i < layer->get_effect_count(); ++i) {
            if (EffectI* effect = layer->get_effect(i))
                effect->initialize(reason, devices, time_context);
        }
    }
}

void SceneC::set_settings(int width, int height, int length, int tempo, int beats, int accuracy)
{
    // Stored as given. Tempo, beats and accuracy have to be above zero, the same condition
    // read_settings puts on loaded values, because clocks divide by them.
    m_iWidth = width;
    m_iHeight = height;
    m_iLength = length;
    m_iTempo = tempo;
    m_iBeats = beats;
    m_iAccuracy = accuracy;
}

void SceneC::add_layer(LayerC* layer)
{
    if (!layer)
        return;
    // The scene takes the layer over and will release it, so the caller must not release it or
    // leave it in another scene's list.
    layer->set_parent(this);
    m_aLayers.push_back(layer);
}
