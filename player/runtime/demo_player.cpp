/*
 * Loads a document from a file or a memory block and owns what comes of it. Each load drops the
 * former scene and file list, makes empty ones, opens a reader on the source and lets
 * read_document fill them. The readers are given the class registry, so plugin and built-in
 * classes have to be registered before a load.
 */
#include "player/runtime/demo_player.h"

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/load_error_box.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/tick_clock.h"

DemoPlayerC::DemoPlayerC() = default;

DemoPlayerC::~DemoPlayerC()
{
    release_document();
    delete m_pDeviceRegistry;
    m_pDeviceRegistry = nullptr;
    delete m_pTimeContext;
    m_pTimeContext = nullptr;
}

void DemoPlayerC::load_plugins(const char* folder) { m_oClassRegistry.load_plugins(folder); }

void DemoPlayerC::register_class(PluginClass::ClassDescC* desc) { m_oClassRegistry.register_internal_class(desc); }

void DemoPlayerC::release_document()
{
    // The scene first: its file links point into the file list.
    DataObjectI::release(m_pScene);
    m_pScene = nullptr;
    DataObjectI::release(m_pFileList);
    m_pFileList = nullptr;
}

int DemoPlayerC::read_opened_document(ChunkFileReaderC* reader)
{
    // The target holds addresses of the player's own members, so the music file name, device name
    // and default device are written straight into them while reading.
    DocumentTargetC target;
    target.m_pScene = m_pScene;
    target.m_pFileList = m_pFileList;
    target.m_pDevices = m_pDeviceRegistry;
    target.m_pMusicFileName = &m_sMusicFileName;
    target.m_pDeviceName = &m_sDeviceName;
    target.m_pDefaultDevice = &m_oDefaultDevice;
    target.m_pProgress = m_pProgress;
    const int result = read_document(reader, target);
    // CHUNK_END is a success here too and is folded into CHUNK_OK, so callers have a single code
    // to test.
    if (result == CHUNK_OK || result == CHUNK_END)
        return CHUNK_OK;
    std::string report = "Loading file failed.\n\n";
    if (reader->get_error_count() > 0) {
        report += "Following error occured:\n";
        for (int i = 0; i < reader->get_error_count(); ++i) {
            const char* text = reader->get_error_text(i);
            report += text ? text : "";
            report += "\n";
        }
    }
    show_load_error_box(report.c_str());
    return result;
}

namespace {

int report_open_failure(int result)
{
    show_load_error_box(result == CHUNK_SIGNATURE ? "File is in wrong format." : "Cannot open file for input.");
    return result;
}

}  // namespace

int DemoPlayerC::load_document_file(const char* path)
{
    release_document();
    m_pScene = new SceneC();
    m_pFileList = new FileListC();
    ChunkFileReaderC reader(&m_oClassRegistry);
    const int opened = reader.open(path, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    if (opened != CHUNK_OK)
        return report_open_failure(opened);
    return read_opened_document(&reader);
}

int DemoPlayerC::load_document_memory(const void* data, int size)
{
    release_document();
    // Without data the player is left with no document at all, and run_player then returns -1.
    if (!data || size <= 0)
        return CHUNK_NONE;
    m_pScene = new SceneC();
    m_pFileList = new FileListC();
    MemChunkReaderC reader(&m_oClassRegistry);
    const int opened =
        reader.open_memory(data, static_cast<uint32_t>(size), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    if (opened != CHUNK_OK)
        return report_open_failure(opened);
    return read_opened_document(&reader);
}
