#pragma once
#include <cstdint>
#include <vector>

#include "player/sdk/doc_kind.h"
#include "player/sdk/doc_object.h"

class DeviceRegistryC;
class FileHandleC;
class ImportHostI;
class ImportableI;
class TickClockC;

// The document's files: an ordered list of handles, each a folder or the
// holder of one importable. The list holds the handles, each handle its
// importable.
class FileListC : public DocKindC<FileListC, DocObjectI> {
public:
    FileListC() = default;
    // Snapshot shell of `source`: shares the live list's handles, once filled.
    explicit FileListC(DocObjectI* source) { set_source(source); }
    FileListC(const FileListC&) = delete;
    FileListC& operator=(const FileListC&) = delete;
    // Lets go of each handle, which lets go of its importable first.
    ~FileListC() override;

    FileListC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // Files are stored as file entries of the document: nothing here.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    // A new handle holding the importable (owned from now on), appended.
    virtual FileHandleC* add_importable(ImportableI* importable, uint32_t parent);
    virtual FileHandleC* add_folder(const char* name, uint32_t parent);
    virtual int get_file_count() const { return static_cast<int>(m_aFiles.size()); }
    // Editing only: without an undo recorder these do nothing.
    virtual void replace_importable(int index, ImportHostI* host);
    virtual void replace_importable_data(int index, const char* file_name, ImportHostI* host);
    // The first file whose importable's file name has the same last part as
    // `path` (either separator, ASCII case folded); null for none.
    virtual FileHandleC* find_file(const char* path) const;
    // Null outside the list.
    virtual FileHandleC* get_file(int index) const;
    virtual FileHandleC* find_importable(ImportableI* importable) const;
    virtual void remove_file(FileHandleC* handle);
    // With an undo recorder the recorder takes the handle and its importable
    // over; without one both are released. An index outside is ignored.
    virtual void remove_file_at(int index);
    // Runs the importable's property dialog under undo; true without an undo
    // recorder or for an index outside the list.
    virtual bool edit_importable(int index, DeviceRegistryC* devices, TickClockC* time_context,
                                 void* host_files);

private:
    void replace(int index, const char* file_name, bool copy_old, ImportHostI* host);
    void drop_files();
    friend class DocKindC<FileListC, DocObjectI>;
    // Copy and restore: the other's files as the ownership rule says
    // (doc_ownership.h), shared with the list's own snapshots, else copied
    // with their importables.
    void take_from(const FileListC& list, bool copying);
    // A file the list stops holding, as the ownership rule lets go of a
    // part; a recorder is told of its importable first.
    void let_go(FileHandleC* handle);

    std::vector<FileHandleC*> m_aFiles;
};
