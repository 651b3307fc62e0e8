/*
 * Wraps one nested scene as an importable file: the scene holds the data, and this class frames
 * its chunks and answers for its name, size and length. A file made by the default constructor
 * starts with an empty scene, while one made from a source has none until copy or restore gives it
 * a clone. Until then the methods report zero or an empty name and load reads nothing.
 */
#include "content/show_scene_file.h"

#include <cstdio>

#include "player/document/scene.h"
#include "player/sdk/chunk_fields.h"

ShowSceneFileC::ShowSceneFileC() : m_pScene(new SceneC()) { }

ShowSceneFileC::ShowSceneFileC(DocObjectI* source) { m_pSource = source; }

ShowSceneFileC::~ShowSceneFileC()
{
    if (!m_pSource)
        DataObjectI::release(m_pScene);
}

ShowSceneFileC* ShowSceneFileC::create() { return new ShowSceneFileC(); }

DocObjectI* ShowSceneFileC::create_from(DocObjectI* source) { return new ShowSceneFileC(source); }

void ShowSceneFileC::copy(const DocObjectI* other)
{
    const auto* file = dynamic_cast<const ShowSceneFileC*>(other);
    if (!file || file == this || !file->m_pScene)
        return;
    if (m_pSource) {
        // A snapshot shell owns nothing yet: it takes a clone of the scene.
        m_pScene = static_cast<SceneC*>(file->m_pScene->clone());
        return;
    }
    if (!m_pScene)
        m_pScene = new SceneC();
    // The content goes into the scene already held, so pointers handed out by get_scene still lead
    // to the scene in use.
    m_pScene->copy(file->m_pScene);
}

void ShowSceneFileC::restore(const DocObjectI* other)
{
    const auto* file = dynamic_cast<const ShowSceneFileC*>(other);
    if (!file || file == this || !file->m_pScene)
        return;
    // A scene already held is restored in place and keeps its address; only a file without one
    // takes a clone.
    if (m_pScene)
        m_pScene->restore(file->m_pScene);
    else
        m_pScene = static_cast<SceneC*>(file->m_pScene->clone());
}

int ShowSceneFileC::save(ChunkWriterI* writer)
{
    // The chunk is written even when there is no scene: it is then empty, and the save succeeds.
    writer->begin_chunk(CHUNK_SCENE, 1);
    const int result = m_pScene ? m_pScene->save(writer) : CHUNK_OK;
    writer->end_chunk();
    return result;
}

int ShowSceneFileC::load(ChunkFileReaderC* reader)
{
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        int loaded = CHUNK_OK;
        if (reader->get_chunk_id() == CHUNK_SCENE && reader->get_chunk_version() == 1 && m_pScene)
            loaded = m_pScene->read_chunks(reader, false);
        if (chunk_load_failed(loaded))
            return loaded;
        result = reader->close_chunk();
        if (chunk_load_failed(result))
            return result;
    }
    // The loop ends on whatever is not CHUNK_OK. Running out of chunks is the normal end and
    // becomes success; other results go to the caller.
    return result == CHUNK_END ? CHUNK_OK : result;
}

const char* ShowSceneFileC::get_file_name() { return m_pScene ? m_pScene->get_name() : ""; }

void ShowSceneFileC::initialize(int reason, DeviceRegistryC* devices, TickClockC* time_context)
{
    if (m_pScene)
        m_pScene->initialize_effects(reason, devices, time_context);
}

const char* ShowSceneFileC::get_info()
{
    char text[256];
    std::snprintf(text, sizeof(text), "%d x %d, %d layers", m_pScene ? m_pScene->get_width() : 0,
                  m_pScene ? m_pScene->get_height() : 0, m_pScene ? m_pScene->get_layer_count() : 0);
    // The text moves from the local buffer into a member because the caller gets a bare pointer.
    // It holds until the next get_info call or the end of this object.
    m_sInfo = text;
    return m_sInfo.c_str();
}

int ShowSceneFileC::get_duration(TickClockC*) { return m_pScene ? m_pScene->get_length() : 0; }

float ShowSceneFileC::get_end_time(TickClockC*)
{
    // The cast makes the whole product a float, so fractions survive: a length of 10 with an
    // accuracy of 100 gives 1000 / 256 = 3.90625, not 3.
    return m_pScene ? m_pScene->get_length() * static_cast<float>(m_pScene->get_accuracy()) / 256.0f : 0.0f;
}
