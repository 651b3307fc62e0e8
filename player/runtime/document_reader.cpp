/*
 * Loads a document's top-level chunks into the player's own objects. read_document checks the
 * target and hands over to read_chunks, which opens one chunk after another and sends file entries
 * and devices to a DocumentReaderC and the scene chunk to the scene itself. File entries fill a
 * table in reading order, and the reader gathers patches that name files by their position in it.
 * The patches are resolved only after the last chunk, so a link may come before its file. The
 * check for a graphics driver comes last, once the document's devices are known.
 */
#include "player/runtime/document_reader.h"

#include <cstdint>
#include <vector>

#include "player/document/file_list.h"
#include "player/document/scene.h"
#include "player/document/typed_class.h"
#include "player/sdk/device_registry.h"
#include "player/runtime/load_error_box.h"
#include "player/sdk/chunk_fields.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/device_part.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/load_failure.h"

namespace {

constexpr uint32_t CHUNK_FILE_ENTRY = 0x1000;
constexpr uint32_t CHUNK_SCENE = 0x2000;
constexpr uint32_t CHUNK_MUSIC_NAME = 0x4000;
constexpr uint32_t CHUNK_DEVICE = 0x5000;

// Chunks above this version are passed over like those with an unknown ID, without failing the
// load.
constexpr uint32_t NEWEST_VERSION = 0x10001;
// File entries of this version hold neither flags nor a file id.
constexpr uint32_t ENTRY_VERSION_WITHOUT_FLAGS = 0x10000;

// Names of file entries, the music file and devices.
constexpr size_t NAME_CAPACITY = 2048;

constexpr char DEFAULT_DEVICE_NAME[] = "OpenGL Device Driver";
constexpr char MISSING_DLL[] = " cannot be created. Propably missing DLL.";

class DocumentReaderC {
public:
    DocumentReaderC(ChunkFileReaderC* reader, DocumentTargetC& target) : m_pReader(reader), m_target(target) {}

    int read_file_entry(uint32_t version);
    int read_device();
    void patch_file_handles();
    int ensure_graphics_driver(const ClassIdC& default_device);

private:
    ChunkFileReaderC* m_pReader;
    DocumentTargetC& m_target;
    // One entry per file-entry chunk in the order read; null where none was made.
    std::vector<FileHandleC*> m_aFileTable;
};

// Reads flags, file ID, class ID and name in the order write_file_entry writes them, then lets the
// importable read on in the same chunk. Each return path first adds one table element, null on
// failure, because patches count positions in the table.
int DocumentReaderC::read_file_entry(uint32_t version)
{
    uint32_t flags = 0;
    // For a version without the field this reaches set_file_id as -1.
    uint32_t file_id = 0xFFFFFFFF;
    ChunkFieldReaderC in(m_pReader);
    if (version != ENTRY_VERSION_WITHOUT_FLAGS)
        in(flags)(file_id);
    const bool folder = (flags & FileHandleC::FLAG_FOLDER) != 0;
    uint32_t first = 0;
    uint32_t second = 0;
    // A folder has no importer class, so its name follows the file ID directly.
    if (!folder)
        in(first)(second);
    std::string name;
    in.string(name, NAME_CAPACITY);
    if (in.result() != CHUNK_OK) {
        m_aFileTable.push_back(nullptr);
        return in.result();
    }

    if (folder) {
        FileHandleC* handle = m_target.m_pFileList->add_folder(name.c_str(), 0);
        handle->set_file_id(static_cast<int>(file_id));
        m_aFileTable.push_back(handle);
        return CHUNK_OK;
    }

    const ClassIdC class_id(first, second);
    TypedClassResult created;
    DataObjectI* object = create_typed_class(
        m_pReader->get_class_registry(), class_id,
        {CLASS_TYPE_IMPORTER, CLASS_TYPE_SCENE_TO_IMAGE, CLASS_TYPE_SCENE_IMPORTER}, created);
    if (!object) {
        m_pReader->add_error(typed_class_error("- Load File: Importable ", name.c_str(), class_id, MISSING_DLL,
                                               " is not an importer class.", created)
                                 .c_str());
        m_aFileTable.push_back(nullptr);
        return CHUNK_ERROR;
    }
    auto* importable = static_cast<ImportableI*>(object);
    const int result = importable->load(m_pReader);
    // The load result is held back until the handle is in the list and the table, which keeps the
    // table in step with the entries read.
    FileHandleC* handle = m_target.m_pFileList->add_importable(importable, 0);
    handle->set_file_id(static_cast<int>(file_id));
    m_aFileTable.push_back(handle);
    return result;
}

// Creates the driver from the class ID and has it load its own data from the same chunk. The name
// serves only the error text.
int DocumentReaderC::read_device()
{
    uint32_t first = 0;
    uint32_t second = 0;
    std::string name;
    ChunkFieldReaderC in(m_pReader);
    in(first)(second).string(name, NAME_CAPACITY);
    if (in.result() != CHUNK_OK)
        return in.result();
    const ClassIdC class_id(first, second);
    TypedClassResult created;
    DataObjectI* object =
        create_typed_class(m_pReader->get_class_registry(), class_id, {CLASS_TYPE_DEVICE_DRIVER}, created);
    if (!object) {
        m_pReader->add_error(typed_class_error("- Device driver: Device driver ", name.c_str(), class_id,
                                               MISSING_DLL, " is not a device driver class.", created)
                                 .c_str());
        return CHUNK_ERROR;
    }
    auto* device = static_cast<DevicePartC*>(object);
    const int result = device->load(m_pReader);
    m_target.m_pDevices->add_device(device);
    return result;
}

// Turns each recorded position into a handle and writes it through the address stored with it, so
// the objects holding those addresses must still be alive here. A link that cannot be resolved is
// left unwritten and adds an error text, but does not change the result of the load.
void DocumentReaderC::patch_file_handles()
{
    const int count = m_pReader->get_file_patch_count();
    for (int i = 0; i < count; ++i) {
        const int index = m_pReader->get_file_patch_index(i);
        // With three table entries, indexes 0 to 2 are looked up, while -1 and 3 give null, as
        // does an entry that could not be made.
        FileHandleC* handle = index >= 0 && static_cast<size_t>(index) < m_aFileTable.size()
                                  ? m_aFileTable[static_cast<size_t>(index)]
                                  : nullptr;
        void* address = m_pReader->get_file_patch_address(i);
        if (handle && address)
            *static_cast<FileHandleC**>(address) = handle;
        else
            m_pReader->add_error("Load Doc: FileHandle patching failed.");
    }
}

// A driver from the document wins; the default is made only when the registry has none. CHUNK_NONE
// comes back even if the default device was made, so the caller can tell this case from a plain
// success.
int DocumentReaderC::ensure_graphics_driver(const ClassIdC& default_device)
{
    if (m_target.m_pDevices->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER))
        return CHUNK_OK;
    TypedClassResult created;
    DataObjectI* object = create_typed_class(m_pReader->get_class_registry(), default_device,
                                             {CLASS_TYPE_DEVICE_DRIVER}, created);
    show_load_error_box("No default device driver.");
    if (object)
        m_target.m_pDevices->add_device(static_cast<DevicePartC*>(object));
    else
        m_pReader->add_error("Load Doc: Could not initialise graphics device.");
    return CHUNK_NONE;
}

void report_progress(ChunkFileReaderC* reader, ProgressCallbackFn progress)
{
    if (!progress)
        return;
    const uint32_t size = reader->get_size();
    // Position 50 in a document of size 200 gives 0.25; size 0 reports 0 instead of dividing by
    // zero.
    progress(size == 0 ? 0.0f : static_cast<float>(reader->get_position()) / static_cast<float>(size));
}

int read_chunks(ChunkFileReaderC* reader, DocumentTargetC& target)
{
    const ClassIdC default_device = CLASS_ID_OPENGL_DRIVER;
    // Set before the first chunk is read, so these defaults stand even if the load fails later.
    if (target.m_pDeviceName)
        *target.m_pDeviceName = DEFAULT_DEVICE_NAME;
    if (target.m_pDefaultDevice)
        *target.m_pDefaultDevice = default_device;
    if (target.m_pProgress)
        target.m_pProgress(0.0f);

    DocumentReaderC document(reader, target);
    int result;
    while ((result = reader->open_chunk()) == CHUNK_OK) {
        int loaded = CHUNK_OK;
        const uint32_t version = reader->get_chunk_version();
        if (version <= NEWEST_VERSION) {
            switch (reader->get_chunk_id()) {
            case CHUNK_FILE_ENTRY:
                loaded = document.read_file_entry(version);
                break;
            case CHUNK_SCENE:
                loaded = target.m_pScene->read_chunks(reader, false);
                break;
            case CHUNK_MUSIC_NAME: {
                std::string name;
                loaded = reader->read_string(name, NAME_CAPACITY);
                if (loaded == CHUNK_OK && target.m_pMusicFileName)
                    *target.m_pMusicFileName = name;
                break;
            }
            case CHUNK_DEVICE:
                loaded = document.read_device();
                break;
            default:
                break;
            }
        }
        // Closed before the result is checked, so a failed chunk is closed and counted in the
        // progress too.
        reader->close_chunk();
        report_progress(reader, target.m_pProgress);
        if (chunk_load_failed(loaded))
            return loaded;
    }
    // CHUNK_END is the normal way out of the loop; another code skips the patching and the driver
    // check.
    if (result != CHUNK_END)
        return result;

    document.patch_file_handles();
    return document.ensure_graphics_driver(default_device);
}

}  // namespace

int read_document(ChunkFileReaderC* reader, DocumentTargetC& target)
{
    // A player that was not initialised has nowhere to put what it reads.
    if (!reader || !target.m_pScene || !target.m_pFileList || !target.m_pDevices)
        return CHUNK_NONE;
    const int result = read_chunks(reader, target);
    // A document cut short, or a chunk that does not fit its parent, stops
    // the reader: where, beside what the parts read so far reported.
    if (chunk_load_failed(result) && !reader->get_failure().empty())
        report_load_failure(reader, "Document", "", reader->get_failure());
    return result;
}
