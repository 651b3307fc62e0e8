/*
 * Fills an engine scene graph from a document chunk or a scene file and hands its root and camera
 * nodes to the player. Both ways first drop the old graph, then take the new root and loaded
 * objects out of a temporary stream, run the stream's register and prepare steps, and refill the
 * camera list. Saving, file references and the info text go the other way: each puts the root into
 * a fresh stream and asks that stream. The camera list holds plain pointers into the graph, so it
 * must be emptied or rebuilt whenever the root changes. The timing calls also write to a clock
 * shared by the whole program.
 */
#include "plugins/krt/krt_scene_importer.h"

#include <GL/glew.h>

#include <cstdio>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_failure.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_scene_tree_dialog.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_loop.h"
#include "player/sdk/load_failure.h"
#include "player/sdk/tick_clock.h"

namespace {

// get_info's text, shared by every instance.
char g_aInfo[256];

// Stream bytes are read in pieces, so a stored count larger than the data
// never allocates more than what is there.
constexpr uint32_t READ_PIECE = 64 * 1024;

// A stream that fails keeps nothing, so the document cannot play the scene:
// the reason goes into the load's error list (the report the viewer sees)
// and to the debug output.
void report_failed_stream(ChunkFileReaderC* reader, const std::string& file)
{
    report_load_failure(reader, "KRT scene", file, "its stream failed to load at " + TsgLastFailedStreamRecord());
}

// With a null time_context the shared clock keeps the values of the last call that had one.
void copy_to_shared_clock(const TickClockC* time_context)
{
    if (time_context)
        shared_tick_clock() = *time_context;
}

// Calls visit(spatial) for every spatial below pRoot, depth first, a parent
// before its children, each once, by the hierarchy's walk.
template <typename Visit>
void walk_below(TsgNode* pRoot, Visit&& visit)
{
    TsgWalkPass pass(TsgWalkPass::VISIT);
    pass.m_visit = [&](TsgSpatial* pSpatial) {
        if (pSpatial != pRoot)
            visit(pSpatial);
    };
    TsgHierarchyWalk::Run(pass, pRoot);
}

}  // namespace

KrtSceneImporterC::KrtSceneImporterC() = default;

KrtSceneImporterC::KrtSceneImporterC(DocObjectI* source) { set_source(source); }

// A snapshot never holds a root or lists of its own, so this releases nothing
// of its source.
KrtSceneImporterC::~KrtSceneImporterC()
{
    m_spRoot.Reset();
    m_aCameras.clear();
    m_aFileRefs.clear();
}

KrtSceneImporterC* KrtSceneImporterC::create() { return new KrtSceneImporterC(); }

DocObjectI* KrtSceneImporterC::create_from(DocObjectI* source) { return new KrtSceneImporterC(source); }

// The graph, the loaded objects and the camera list stay this object's own, and so does header
// word 0. An object of another class changes nothing.
void KrtSceneImporterC::restore(const DocObjectI* other)
{
    const auto* importer = dynamic_cast<const KrtSceneImporterC*>(other);
    if (!importer || importer == this)
        return;
    m_sFileName = importer->m_sFileName;
    m_aFileRefs = importer->m_aFileRefs;
    for (int i = 1; i < 4; ++i)
        m_aiHeader[i] = importer->m_aiHeader[i];
}

// With an empty stream, or a first object that is no node, the root becomes null and the loaded
// objects stay with the stream. Otherwise they move here, so the graph outlives the stream, which
// is a local in both callers.
void KrtSceneImporterC::take_root_from(TsgStream& stream)
{
    TsgNode* pNode = nullptr;
    if (stream.GetObjectCount() > 0)
        pNode = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
    m_spRoot = pNode;
    m_aLoaded.clear();
    if (pNode)
        m_aLoaded = stream.TakeLoaded();
}

void KrtSceneImporterC::release_root()
{
    // The camera nodes live only as long as the graph: never keep them past it.
    m_aCameras.clear();
    m_spRoot.Reset();
    m_aLoaded.clear();
}

// The old graph goes first, so a load that fails cannot leave the former scene in place. The
// cameras are collected after a failure too, which keeps the list in step with whatever root there
// is now.
int KrtSceneImporterC::load(ChunkFileReaderC* reader)
{
    release_root();
    const int result = load_chunks(reader);
    if (result != CHUNK_OK) {
        collect_cameras();
        return result;
    }
    return collect_cameras() ? CHUNK_OK : LOAD_NO_CAMERAS;
}

int KrtSceneImporterC::load_chunks(ChunkFileReaderC* reader)
{
    TsgHostContext context(TsgHostContext::KIND_LOAD);
    TsgHostContext::s_bTimingWarningShown = false;
    {
        TsgHostContextScope scope(context);
        const int result = load_versioned_chunks(reader, CHUNK_VERSION, [&](uint32_t id) -> int {
            int loaded = CHUNK_OK;
            if (id == CHUNK_HEADER) {
                char name[256];
                loaded = reader->read_string(name, sizeof(name));
                if (loaded == CHUNK_OK)
                    m_sFileName = name;
                // Each word is stored as soon as it is read: if the third read fails, words 0 and
                // 1 are new and words 2 and 3 keep their old values.
                for (int i = 0; loaded == CHUNK_OK && i < 4; ++i) {
                    int32_t word = 0;
                    loaded = reader->read(&word, sizeof(word));
                    if (loaded == CHUNK_OK)
                        m_aiHeader[i] = word;
                }
            } else if (id == CHUNK_STREAM) {
                uint32_t size = 0;
                loaded = reader->read(&size, sizeof(size));
                std::vector<uint8_t> aBytes;
                // The buffer grows by one piece before each read. A size of 150000 is read as
                // 65536, 65536 and 18928 bytes; if the data ends early, the loop stops with at
                // most one piece allocated in vain.
                for (uint32_t done = 0; loaded == CHUNK_OK && done < size;) {
                    const uint32_t part = size - done < READ_PIECE ? size - done : READ_PIECE;
                    aBytes.resize(done + part);
                    loaded = reader->read(aBytes.data() + done, part);
                    done += part;
                }
                // LoadFromBuffer takes a signed 32-bit size, so a larger one would turn negative
                // in the cast below.
                if (loaded == CHUNK_OK && size > static_cast<uint32_t>(INT32_MAX))
                    loaded = CHUNK_ERROR;
                if (loaded == CHUNK_OK) {
                    TsgStream stream;
                    if (!stream.LoadFromBuffer(0, static_cast<std::int32_t>(size), aBytes.data())) {
                        // The name is the new one only if the header chunk was read before this
                        // one, which is the order save writes.
                        report_failed_stream(reader, m_sFileName);
                        return int(LOAD_STREAM_FAILED);
                    }
                    // Must come before the end of this block, where the stream is destroyed.
                    take_root_from(stream);
                    aBytes.clear();
                    stream.RegisterTopLevel();
                    stream.Prepare();
                    stream.ClearRegistration();
                }
            }
            return loaded;
        });
        // A result that does not count as a failure is turned into CHUNK_OK below, because load
        // treats every other value as an error.
        if (chunk_load_failed(result))
            return result;
    }
    return CHUNK_OK;
}

int KrtSceneImporterC::save(ChunkWriterI* writer)
{
    TsgHostContext context(TsgHostContext::KIND_SAVE);
    TsgHostContext::s_bTimingWarningShown = false;
    TsgHostContextScope scope(context);

    ChunkFieldWriterC out(writer);
    writer->begin_chunk(CHUNK_HEADER, CHUNK_VERSION);
    out.string(m_sFileName, NAME_MAX_LENGTH);
    for (int32_t word : m_aiHeader)
        out(word);
    writer->end_chunk();

    // Without a root the stream stays empty but is still written, so the chunk is there for load
    // to read.
    TsgStream stream;
    if (m_spRoot)
        stream.Insert(m_spRoot.Get());
    std::vector<uint8_t> aBytes;
    // The header chunk is already closed here, so a failure leaves the writer between chunks, with
    // no stream chunk begun.
    if (!stream.SaveToBuffer(aBytes))
        return SAVE_STREAM_FAILED;

    writer->begin_chunk(CHUNK_STREAM, CHUNK_VERSION);
    const auto size = static_cast<uint32_t>(aBytes.size());
    // The byte count goes first because load needs it to know how much to read.
    writer->write(&size, sizeof(size));
    const int result = writer->write(aBytes.data(), size);
    writer->end_chunk();
    return result;
}

// Registers a graph that is already loaded; unlike load and import_file it does not call Prepare.
// glewInit needs a current OpenGL context, so the caller must have made one current.
void KrtSceneImporterC::initialize(int, DeviceRegistryC*, TickClockC* time_context)
{
    copy_to_shared_clock(time_context);
    glewInit();
    TsgStream stream;
    if (m_spRoot)
        stream.Insert(m_spRoot.Get());
    TsgHostContext::s_bTimingWarningShown = false;
    TsgHostContext context(TsgHostContext::KIND_NONE);
    TsgHostContextScope scope(context);
    stream.RegisterTopLevel();
    stream.ClearRegistration();
}

// On failure the old scene is already gone while the new file name stays, or an empty name when
// file_name is null. The graph must be in place before the host files are resolved, and those
// before Prepare.
bool KrtSceneImporterC::import_file(const char* file_name, ImportHostI* host)
{
    glewInit();
    release_root();
    m_sFileName = file_name ? file_name : "";
    {
        TsgStream loader;
        if (!file_name || !loader.LoadFromFile(file_name))
            return false;
        take_root_from(loader);
    }
    if (!m_spRoot)
        return false;
    // A second stream holds just the root, so the steps below start from it and not from other
    // top-level objects of the file.
    TsgStream stream;
    stream.Insert(m_spRoot.Get());
    TsgHostContext::s_bTimingWarningShown = false;
    // The cast gives null when host is null or offers no file list, and the context is then made
    // without one.
    TsgHostContext context(dynamic_cast<HostFileListI*>(host), &shared_tick_clock());
    {
        TsgHostContextScope scope(context);
        stream.ResolveHostFiles(&context);
        stream.RegisterTopLevel();
        stream.Prepare();
        stream.ClearRegistration();
    }
    return collect_cameras();
}

bool KrtSceneImporterC::show_properties(DeviceRegistryC* devices, TickClockC* time_context, void*)
{
    return show_scene_tree_dialog(m_spRoot.Get(), m_sFileName.c_str(), devices, time_context);
}

bool KrtSceneImporterC::collect_cameras()
{
    // This extra reference keeps the graph alive for the length of the walk.
    TsgSmartPointer<TsgNode> spRoot = m_spRoot;
    m_aCameras.clear();
    walk_below(spRoot.Get(), [&](TsgSpatial* pChild) {
        if (auto* pCamera = TsgObject::CastTo<TsgCameraNode>(pChild))
            m_aCameras.push_back(pCamera);
    });
    return true;
}

TsgCameraNode* KrtSceneImporterC::get_camera_node(int index) const
{
    return index >= 0 && index < get_camera_count() ? m_aCameras[index] : nullptr;
}

int KrtSceneImporterC::count_scene_nodes() const
{
    int count = 0;
    walk_below(m_spRoot.Get(), [&](TsgSpatial*) { ++count; });
    return count;
}

// Rebuilds the list that get_reference reads, so call this first and ask for indices below its
// result. Another call may change what an index stands for.
int KrtSceneImporterC::get_reference_count()
{
    m_aFileRefs.clear();
    TsgStream stream;
    if (m_spRoot)
        stream.Insert(m_spRoot.Get());
    stream.CollectHostFiles(m_aFileRefs);
    return static_cast<int>(m_aFileRefs.size());
}

FileHandleC* KrtSceneImporterC::get_reference(int index)
{
    return index >= 0 && static_cast<size_t>(index) < m_aFileRefs.size() ? m_aFileRefs[index] : nullptr;
}

// The next call on any importer overwrites the text, so copy it to keep it. Sizes are bytes
// divided by 1024: 1536 bytes show as 1.50KB.
const char* KrtSceneImporterC::get_info()
{
    TsgStream stream;
    if (m_spRoot)
        stream.Insert(m_spRoot.Get());
    std::snprintf(g_aInfo, sizeof(g_aInfo), "%d nodes | disk %.2fKB | mem %.2fKB", count_scene_nodes(),
                  static_cast<double>(stream.GetStreamedSize()) / 1024.0,
                  static_cast<double>(stream.GetHeapSize()) / 1024.0);
    return g_aInfo;
}

// A null pointer skips that word.
void KrtSceneImporterC::get_header_words(int32_t* word0, int32_t* word1, int32_t* word2, int32_t* word3) const
{
    int32_t* out[4] = {word0, word1, word2, word3};
    for (int i = 0; i < 4; ++i) {
        if (out[i])
            *out[i] = m_aiHeader[i];
    }
}

// The length is word 3 minus word 2, converted by the clock with word 0. With words 2 and 3 at 10
// and 110 the span is 100. Subtracting as doubles avoids the overflow two distant 32-bit values
// could cause.
int KrtSceneImporterC::get_duration(TickClockC* time_context)
{
    copy_to_shared_clock(time_context);
    const TickClockC& clock = time_context ? *time_context : shared_tick_clock();
    const double span = static_cast<double>(m_aiHeader[3]) - static_cast<double>(m_aiHeader[2]);
    return static_cast<int>(clock.to_ticks(span, static_cast<double>(m_aiHeader[0])));
}

// Returns word 2 as stored, not converted to ticks; the clock is only passed on to the shared one.
// A float holds whole numbers exactly up to 16777216, and larger ones may be rounded.
float KrtSceneImporterC::get_start_time(TickClockC* time_context)
{
    copy_to_shared_clock(time_context);
    return static_cast<float>(m_aiHeader[2]);
}

float KrtSceneImporterC::get_end_time(TickClockC* time_context)
{
    copy_to_shared_clock(time_context);
    return static_cast<float>(m_aiHeader[3]);
}
