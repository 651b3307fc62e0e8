#pragma once
#include <cstdint>
#include <string>

#include "player/sdk/doc_object.h"

class ImportableI;

// One entry of the document's file list: a folder, or the holder of one
// importable. File-link parameters and file keys point to handles without
// owning them; the file list owns handles and importables alike.
class FileHandleC : public DocObjectI {
public:
    enum Flags { FLAG_FOLDER = 1 };

    FileHandleC() = default;
    // Snapshot shell of `source`.
    explicit FileHandleC(DocObjectI* source) { set_source(source); }
    FileHandleC(const FileHandleC&) = delete;
    FileHandleC& operator=(const FileHandleC&) = delete;

    FileHandleC* create() override;
    DocObjectI* create_from(DocObjectI* source) override;
    // Both take the reference count, importable, parent, flags and name; the
    // save index and file id stay.
    void copy(const DocObjectI* other) override;
    void restore(const DocObjectI* other) override;
    // A handle is stored as a file entry of the document: nothing here.
    int save(ChunkWriterI* writer) override;
    int load(ChunkFileReaderC* reader) override;

    virtual ImportableI* get_importable() const { return m_pImportable; }
    virtual void set_importable(ImportableI* importable) { m_pImportable = importable; }
    // The position of the handle's file entry in a saved document; -1 until set.
    virtual int get_save_index() const { return m_iSaveIndex; }
    virtual void set_save_index(int index) { m_iSaveIndex = index; }
    virtual void add_ref() { ++m_iRefCount; }
    virtual void reset_ref() { m_iRefCount = 0; }
    virtual int get_ref_count() const { return m_iRefCount; }
    // The folder the entry belongs to; 0 for the top level.
    virtual uint32_t get_parent() const { return m_uParent; }
    virtual void set_parent(uint32_t parent) { m_uParent = parent; }
    // The file id of the document's file entry; -1 for none.
    virtual int get_file_id() const { return m_iFileId; }
    virtual void set_file_id(int id) { m_iFileId = id; }
    virtual const char* get_name() const { return m_sName.c_str(); }
    virtual void set_name(const char* name) { m_sName = name ? name : ""; }
    virtual void set_flags(int flags) { m_iFlags = flags; }
    virtual void add_flags(int flags) { m_iFlags |= flags; }
    virtual void del_flags(int flags) { m_iFlags &= ~flags; }
    virtual void toggle_flags(int flags) { m_iFlags ^= flags; }
    virtual int get_flags() const { return m_iFlags; }

    bool is_folder() const { return (m_iFlags & FLAG_FOLDER) != 0; }

private:
    int m_iRefCount = 0;
    ImportableI* m_pImportable = nullptr;
    int m_iSaveIndex = -1;
    uint32_t m_uParent = 0;
    int m_iFileId = -1;
    int m_iFlags = 0;
    std::string m_sName;
};
