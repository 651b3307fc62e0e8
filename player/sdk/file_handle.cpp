/*
 * Copies a file entry's fields; saving and loading report success without touching the stream. The
 * importable is taken as a bare pointer, so both handles then name the same object.
 */
#include "player/sdk/file_handle.h"

#include "player/sdk/chunk_reader.h"

FileHandleC* FileHandleC::create() { return new FileHandleC(); }

DocObjectI* FileHandleC::create_from(DocObjectI* source) { return new FileHandleC(source); }

void FileHandleC::copy(const DocObjectI* other)
{
    const auto* handle = dynamic_cast<const FileHandleC*>(other);
    // Null, another class or the handle itself changes nothing.
    if (!handle || handle == this)
        return;
    m_iRefCount = handle->m_iRefCount;
    m_pImportable = handle->m_pImportable;
    m_uParent = handle->m_uParent;
    m_iFlags = handle->m_iFlags;
    m_sName = handle->m_sName;
}

void FileHandleC::restore(const DocObjectI* other) { FileHandleC::copy(other); }

int FileHandleC::save(ChunkWriterI*) { return CHUNK_OK; }

int FileHandleC::load(ChunkFileReaderC*) { return CHUNK_OK; }
