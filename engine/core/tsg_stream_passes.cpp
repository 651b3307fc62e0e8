// The stream's passes over every object reachable from its top-level
// objects: sizes, host hooks, host chunks, buffers and preparation.
#include <cstring>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

void TsgStream::RegisterTopLevel()
{
    // Walks from each top-level object in list order. The passes below then read m_aRegistration,
    // so that list is what they work on.
    for (TsgObject* pObject : m_aTopLevel) {
        Collect(pObject);
    }
}

// The set and the list are emptied together, so the next pass starts its registration from
// nothing.
void TsgStream::ClearRegistration()
{
    m_aRegistered.clear();
    m_aRegistration.clear();
}

std::size_t TsgStream::GetStreamedSize()
{
    // The usual shape of a pass: register, visit each registered object, then clear. Clearing at
    // the end also drops a registration that was made before the call.
    RegisterTopLevel();
    std::size_t uSize = 0;
    for (const TsgObject* pObject : m_aRegistration) {
        uSize += pObject->GetStreamedSize();
    }
    ClearRegistration();
    return uSize;
}

std::size_t TsgStream::GetHeapSize()
{
    RegisterTopLevel();
    std::size_t uSize = 0;
    for (const TsgObject* pObject : m_aRegistration) {
        uSize += pObject->GetHeapSize();
    }
    ClearRegistration();
    return uSize;
}

bool TsgStream::SaveStringTrees(const char* sFileName, int iIndent)
{
    if (sFileName == nullptr) {
        return false;
    }
    // One string for the file name as header and one child slot per object. Both growths are 0
    // because the counts are exact and no index goes past them.
    TsgStringTree root(1, 0, GetObjectCount(), 0);
    root.SetString(0, TsgCopyString(sFileName));
    for (int i = 0; i < GetObjectCount(); ++i) {
        root.SetChild(i, GetObjectAt(i)->BuildStringTree(false));
    }
    return root.Save(sFileName, iIndent);
}

int TsgStream::ResolveHostFiles(TsgHostContext* pContext)
{
    RegisterTopLevel();
    int iResult = 0;
    for (TsgObject* pObject : m_aRegistration) {
        // Results are combined bit by bit and the loop does not stop early, so a non-zero answer
        // from one object survives while the others still get their turn.
        iResult |= pObject->ResolveHostFiles(pContext);
    }
    ClearRegistration();
    return iResult;
}

int TsgStream::BindToHost(TsgHostContext* pContext)
{
    RegisterTopLevel();
    int iResult = 0;
    for (TsgObject* pObject : m_aRegistration) {
        iResult |= pObject->BindToHost(pContext);
    }
    ClearRegistration();
    return iResult;
}

void TsgStream::CollectHostFiles(std::vector<FileHandleC*>& aFiles)
{
    RegisterTopLevel();
    for (TsgObject* pObject : m_aRegistration) {
        pObject->CollectHostFiles(aFiles);
    }
    ClearRegistration();
}

int TsgStream::SaveHostChunks(ChunkWriterI* pWriter)
{
    if (pWriter == nullptr) {
        return CHUNK_ERROR;
    }
    RegisterTopLevel();
    int iResult = 0;
    for (std::size_t i = 0; i < m_aRegistration.size(); ++i) {
        TsgObject* pObject = m_aRegistration[i];
        // The chunk id is the object's place in registration order. LoadHostChunks uses it as an
        // index into its own registration, so both sides depend on the same walk order.
        pWriter->begin_chunk(static_cast<std::uint32_t>(i), 100);
        // The class name goes before the object's data because the load reads it first, to check
        // that the chunk belongs to the object at that index.
        iResult |= pWriter->write_string(pObject->getTypeRecord()->GetName());
        iResult |= pObject->SaveHostData(pWriter);
        pWriter->end_chunk();
    }
    ClearRegistration();
    return iResult;
}

// The reader's class is implemented by the document library, which this
// library does not link; the sanitizer's dynamic-type check of calls through
// it would need that library's type information.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
int TsgStream::LoadHostChunks(ChunkFileReaderC* pReader)
{
    if (pReader == nullptr) {
        return CHUNK_ERROR;
    }
    RegisterTopLevel();
    int iOpen = 0;
    while ((iOpen = pReader->open_chunk()) == CHUNK_OK) {
        const std::uint32_t uIndex = pReader->get_chunk_id();
        // An id beyond the registered objects, such as 7 when there are 5, has no target: its
        // chunk is closed and the loop goes on.
        if (uIndex < m_aRegistration.size()) {
            TsgObject* pObject = m_aRegistration[uIndex];
            char sName[1024];
            int iResult = pReader->read_string(sName, sizeof(sName));
            // If the name, after legacy rewriting, is not that of the object's class, the object's
            // data is left unread and the chunk is just closed.
            if (iResult == CHUNK_OK &&
                RewriteLegacyName(sName) == pObject->getTypeRecord()->GetName()) {
                iResult |= pObject->LoadHostData(pReader);
            }
            pReader->close_chunk();
            // CHUNK_END is accepted like CHUNK_OK; another result ends the load, with the
            // registration cleared first.
            if (iResult != CHUNK_OK && iResult != CHUNK_END) {
                ClearRegistration();
                return iResult;
            }
        } else {
            pReader->close_chunk();
        }
    }
    ClearRegistration();
    // The status that ended the loop, so a caller gets something other than CHUNK_OK even after
    // each chunk was read.
    return iOpen;
}

void TsgStream::CreateBuffers(TsgBufferObjects* pBuffers)
{
    // Unlike the passes above, this one does not register objects itself. RegisterTopLevel must
    // have run, with no clearing pass since, or the list is empty and no buffer is made.
    for (TsgObject* pObject : m_aRegistration) {
        if (auto* pContainer = TsgObject::CastTo<TsgSmartDataContainer>(pObject)) {
            pContainer->CreateBuffer(pBuffers);
        }
    }
}

void TsgStream::DeleteBuffers()
{
    // Works on the existing registration too, so it has to come before ClearRegistration.
    for (TsgObject* pObject : m_aRegistration) {
        if (auto* pContainer = TsgObject::CastTo<TsgSmartDataContainer>(pObject)) {
            pContainer->DeleteBuffer();
        }
    }
}

void TsgStream::Prepare()
{
    // Geometry is prepared before the objects' own hooks run. The loop relies on a registration
    // that is still in place.
    PrepareGeometry();
    for (TsgObject* pObject : m_aRegistration) {
        pObject->PrepareAfterLoad();
    }
}
