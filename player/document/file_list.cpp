/*
 * Keeps a document's files and folders as an ordered list of handles and reports changes to the
 * undo recorder. The handles it makes release their importable when they are destroyed, so the
 * list itself only holds and releases handles. Adding works without a recorder, while replacing
 * and editing do nothing without one. When one list takes over another's content, doc_ownership
 * decides whether handles are shared or copied, and copy_of makes the copies.
 */
#include "player/document/file_list.h"

#include "player/sdk/doc_ownership.h"

#include <string_view>

#include "player/sdk/chunk_reader.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/undo_recorder.h"

namespace {

// The file name with its extension: what follows the last separator.
std::string_view last_part(const char* path)
{
    std::string_view text(path ? path : "");
    // Both kinds of separator count, whichever system the path came from: "C:\art\Cat.png" gives
    // "Cat.png". A path that ends in a separator gives an empty name, as does null.
    const size_t cut = text.find_last_of("/\\");
    return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

// Folds ASCII letters only, independent of the locale; all other bytes have to match exactly.
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

}  // namespace

FileListC::~FileListC() { drop_files(); }

void FileListC::drop_files()
{
    // Released and not deleted, as a snapshot or a recorder may still hold the handle.
    for (FileHandleC* handle : m_aFiles)
        handle->release();
    m_aFiles.clear();
}

FileListC* FileListC::create() { return new FileListC(); }

DocObjectI* FileListC::create_from(DocObjectI* source) { return new FileListC(source); }

namespace {

// A handle of a list holds its importable, as every holder of the handle
// (the list, its snapshots, a recorder) holds the handle: the importable goes
// with the handle's last holder, and a handle snapshot holds the importable
// it shares.
class ListedFileHandleC : public FileHandleC {
public:
    ListedFileHandleC() = default;
    explicit ListedFileHandleC(DocObjectI* source) : FileHandleC(source) {}
    ~ListedFileHandleC() override { DataObjectI::release(get_importable()); }

    // Handles made from a listed handle are of this class too, so they also release their
    // importable when they go.
    ListedFileHandleC* create() override { return new ListedFileHandleC(); }
    DocObjectI* create_from(DocObjectI* source) override { return new ListedFileHandleC(source); }
    void copy(const DocObjectI* other) override { take(other); }
    void restore(const DocObjectI* other) override { take(other); }

private:
    void take(const DocObjectI* other)
    {
        // Read before the copy below overwrites it: take_part needs both the importable held so
        // far and the new one to settle who holds what.
        ImportableI* before = get_importable();
        FileHandleC::copy(other);
        set_importable(doc_ownership::take_part(doc_ownership::Take::SHARE, *this, before, get_importable()));
    }
};

// A list's own copy of another's file: the handle and its importable.
FileHandleC* copy_of(FileHandleC* source)
{
    // The base class's copy is called by name, because this class's own would share the source's
    // importable.
    auto* handle = new ListedFileHandleC();
    // The fields only: the importable is the copy's own.
    handle->FileHandleC::copy(source);
    handle->set_save_index(source->get_save_index());
    handle->set_file_id(source->get_file_id());
    ImportableI* importable = source->get_importable();
    // Duplicated so that a change to one list's file does not show in the other. A folder has no
    // importable and stays without one.
    handle->set_importable(importable ? static_cast<ImportableI*>(importable->duplicate()) : nullptr);
    return handle;
}

}  // namespace

// Makes this list hold what the other holds, by sharing or by copying as doc_ownership::how
// decides. m_aFiles is assigned last because let_go_of_dropped compares the old handles with the
// new ones, to let go of just those that are no longer listed.
void FileListC::take_from(const FileListC& list, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(*this, list, copying);
    if (take == doc_ownership::Take::NOTHING)
        return;
    std::vector<FileHandleC*> files = doc_ownership::take_parts(take, m_aFiles, list.m_aFiles, copy_of);
    doc_ownership::let_go_of_dropped(m_aFiles, files, [this](FileHandleC* handle) { let_go(handle); });
    m_aFiles = std::move(files);
}

void FileListC::let_go(FileHandleC* handle) { doc_ownership::let_go(*this, handle, handle->get_importable()); }

int FileListC::save(ChunkWriterI*) { return CHUNK_OK; }

int FileListC::load(ChunkFileReaderC*) { return CHUNK_OK; }

// From here on the importable is released together with its handle, so the caller must not release
// it as well. A null importable is accepted; only its event is left out. The returned handle
// belongs to the list.
FileHandleC* FileListC::add_importable(ImportableI* importable, uint32_t parent)
{
    auto* handle = new ListedFileHandleC();
    handle->set_importable(importable);
    handle->set_parent(parent);
    m_aFiles.push_back(handle);
    if (UndoRecorderI* recorder = get_undo()) {
        if (importable)
            recorder->record_event(importable, UndoRecorderI::EVENT_ADDED);
        recorder->record_event(handle, UndoRecorderI::EVENT_ADDED);
    }
    return handle;
}

// A folder is a handle with a name and a flag but no importable, which is why the searches and
// edits below test for a missing one.
FileHandleC* FileListC::add_folder(const char* name, uint32_t parent)
{
    auto* handle = new ListedFileHandleC();
    handle->set_name(name);
    handle->set_flags(FileHandleC::FLAG_FOLDER);
    handle->set_parent(parent);
    m_aFiles.push_back(handle);
    if (UndoRecorderI* recorder = get_undo())
        recorder->record_event(handle, UndoRecorderI::EVENT_ADDED);
    return handle;
}

// Swaps the importable inside an existing handle, so the handle keeps its place in the list.
// Nothing happens without a recorder, for an index out of range, or for a handle without an
// importable.
void FileListC::replace(int index, const char* file_name, bool copy_old, ImportHostI* host)
{
    UndoRecorderI* recorder = get_undo();
    FileHandleC* handle = get_file(index);
    if (!recorder || !handle)
        return;
    ImportableI* old = handle->get_importable();
    if (!old)
        return;
    DataObjectI* created = old->create();
    if (!created)
        return;
    // create() makes an object of the old one's own class.
    auto* replacement = static_cast<ImportableI*>(created);
    // Copied before the import, so that the old settings are in place when the file is read.
    // Without it the import starts from a fresh object.
    if (copy_old)
        replacement->copy(old);
    // A null name means the old importable's own file; an empty one is passed on as it is.
    replacement->import_file(file_name ? file_name : old->get_file_name(), host);
    if (host)
        host->on_importable_replaced(replacement, 1);
    recorder->record_event(old, UndoRecorderI::EVENT_REMOVED);
    recorder->record_event(replacement, UndoRecorderI::EVENT_ADDED);
    // The handle records into the list's recorder just for this change and then gets its previous
    // one back.
    UndoRecorderI* previous = handle->begin_edit(recorder);
    handle->set_importable(replacement);
    handle->set_undo(previous);
}

void FileListC::replace_importable(int index, ImportHostI* host) { replace(index, nullptr, true, host); }

void FileListC::replace_importable_data(int index, const char* file_name, ImportHostI* host)
{
    // Null is turned into an empty name here, since replace would take null as a request to read
    // the old file again.
    replace(index, file_name ? file_name : "", false, host);
}

// Compares file names only, without directories or ASCII case: "/new/Logo.PNG" finds
// "C:\old\logo.png". With several files of one name the first in the list wins.
FileHandleC* FileListC::find_file(const char* path) const
{
    const std::string_view wanted = last_part(path);
    if (wanted.empty())
        return nullptr;
    for (FileHandleC* handle : m_aFiles) {
        ImportableI* importable = handle->get_importable();
        if (importable && same_ignoring_case(last_part(importable->get_file_name()), wanted))
            return handle;
    }
    return nullptr;
}

FileHandleC* FileListC::get_file(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_aFiles.size() ? m_aFiles[index] : nullptr;
}

FileHandleC* FileListC::find_importable(ImportableI* importable) const
{
    for (FileHandleC* handle : m_aFiles) {
        // Compares with equals and not by address, so a different object with equal content can
        // match too.
        if (ImportableI* mine = handle->get_importable(); mine && mine->equals(importable))
            return handle;
    }
    return nullptr;
}

// A handle that is not in the list is ignored.
void FileListC::remove_file(FileHandleC* handle)
{
    for (size_t i = 0; i < m_aFiles.size(); ++i) {
        if (m_aFiles[i] == handle) {
            remove_file_at(static_cast<int>(i));
            return;
        }
    }
}

void FileListC::remove_file_at(int index)
{
    FileHandleC* handle = get_file(index);
    if (!handle)
        return;
    // Taken out of the list before it is let go, so the list never holds a handle that may already
    // be destroyed.
    m_aFiles.erase(m_aFiles.begin() + index);
    let_go(handle);
}

// Shows the importable's properties and returns their result. Without a recorder or a file at the
// index nothing is shown and the result is true; a handle without an importable gives false.
bool FileListC::edit_importable(int index, DeviceRegistryC* devices, TickClockC* time_context,
                                void* host_files)
{
    UndoRecorderI* recorder = get_undo();
    FileHandleC* handle = get_file(index);
    if (!recorder || !handle)
        return true;
    ImportableI* importable = handle->get_importable();
    if (!importable)
        return false;
    // Changes made while the properties are shown go to the list's recorder; the importable's
    // previous one is put back afterwards.
    UndoRecorderI* previous = importable->begin_edit(recorder);
    const bool result = importable->show_properties(devices, time_context, host_files);
    importable->set_undo(previous);
    return result;
}
