#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/tsg_loaded_scene.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_stream_version.h"
#include "engine/core/tsg_type_record.h"

class TsgBufferObjects;
class TsgObject;
class TsgSmartIntDataContainer;
class TsgHostContext;
class ChunkWriterI;
class ChunkFileReaderC;
class FileHandleC;

// Loads and saves graphs of engine objects in the scene stream format: an
// optional 21-byte file header, then one record per object (class name,
// then the object's fields), references written as saved addresses and
// resolved by a link pass after every record has been read.
//
// A stream is outside input: every read is bounded by the data, counts and
// string lengths are checked against the bytes left before anything is
// allocated, and a failed read makes the whole load fail.
class TsgStream {
public:
    static constexpr char HEADER[] = "Orvan3D Version 1.06";
    static constexpr std::int32_t HEADER_SIZE = 21;
    static constexpr char TOP_LEVEL_MARKER[] = "Top Level";
    static constexpr std::int32_t TOP_LEVEL_MARKER_SIZE = 13;

    TsgStream();
    virtual ~TsgStream();
    TsgStream(const TsgStream&) = delete;
    TsgStream& operator=(const TsgStream&) = delete;

    // Top-level objects; the list holds one reference per entry.
    bool Insert(TsgObject* pObject);
    bool Remove(TsgObject* pObject);
    void RemoveAll();
    int GetObjectCount() const { return static_cast<int>(m_aTopLevel.size()); }
    TsgObject* GetObjectAt(int iIndex) const;
    bool IsTopLevel(const TsgObject* pObject) const;

    bool LoadFromFile(const char* sFileName);
    // Records from buffer[offset] to buffer[size]; offset 0 means records
    // without a header, read as version 1.06. The buffer is not kept.
    bool LoadFromBuffer(std::int32_t iOffset, std::int32_t iSize, const std::uint8_t* pBuffer);
    // Every object reachable from the top-level ones, without the header.
    bool SaveToBuffer(std::vector<std::uint8_t>& aOut);
    bool SaveToFile(const char* sFileName);

    TsgStreamVersion GetVersion() const { return {m_iVersionMajor, m_iVersionMinor}; }
    // The class name of the record that stopped the last load because no
    // class of that name is registered (also written to the debug output);
    // empty when the last load met none.
    const std::string& GetUnknownClass() const { return m_sUnknownClass; }

    // --- Loading: used by the classes' Load and ResolveLinks.
    // The object loaded for a saved address; none for 0 or an unknown one.
    TsgObject* GetFromMap(std::uint32_t uAddress) const;
    // As GetFromMap, but none unless the object derives from T: a link never
    // hands a class an object of the wrong kind.
    template <class T>
    T* GetFromMapAs(std::uint32_t uAddress) const
    {
        return static_cast<T*>(GetFromMapOfType(uAddress, &TsgTypeOf<T>));
    }
    TsgObject* GetFromMapOfType(std::uint32_t uAddress, const TsgTypeRecord* pRecord) const;
    // Enters a saved address unless present (address 0 never enters).
    bool InsertInMap(std::uint32_t uKey, TsgStreamLink* pLink);
    TsgStreamLink* CreateLink(TsgObject* pObject);

    // Counted links (the holder keeps what they link alive), of every kind,
    // go through one loop check: Load queues each with AddCountedLink, and
    // before any link resolves one plan over them all refuses links that
    // would close a loop, of each loop one its holder stays whole without
    // (eRole), whatever the order of the records (engine/core/tsg_link_plan.h).
    // bSole: the target takes one such holder (a node's children,
    // controller and effect chains).
    template <class T>
    void AddCountedLink(TsgStreamLink* pLink, std::uint32_t uAddress, TsgLinkRole eRole, bool bSole = false)
    {
        AddCountedLinkOfType(pLink, uAddress, &TsgTypeOf<T>, eRole, bSole);
    }
    void AddCountedLinkOfType(TsgStreamLink* pLink, std::uint32_t uAddress, const TsgTypeRecord* pRecord,
                              TsgLinkRole eRole, bool bSole);
    // During the link pass: the object for the holder's next queued
    // address, which its Load queued as a counted link; none unless it is
    // of that type and the loop check keeps the link.
    template <class T>
    T* GetCountedFromMapAs(TsgStreamLink* pLink)
    {
        return static_cast<T*>(GetCountedFromMapOfType(pLink, &TsgTypeOf<T>));
    }
    TsgObject* GetCountedFromMapOfType(TsgStreamLink* pLink, const TsgTypeRecord* pRecord);

    // What the last good load made (every object a top-level one reaches,
    // through any link), held until the next load, RemoveAll or the
    // stream's end: plain links never keep anything, so this is what keeps
    // a loaded scene's only plainly linked objects. A caller that keeps the
    // scene past the stream takes them over and holds them as long.
    TsgLoadedScene TakeLoaded();
    std::size_t GetLoadedCount() const { return m_aLoaded.size(); }
    // The indices 0 .. n - 1 (none below 0) as the first n entries of one
    // sequence that every geometry of this load shares, whatever its n: a
    // larger n lengthens it in place, so records linking one set of
    // positions take indices once, as many as the largest count. Holders
    // read only their first n; the stream lets go when the load ends. The
    // plain array is no object, so it takes no object id a container would.
    TsgSmartIntDataContainer* GetSharedIndexContainer(std::int32_t iCount);
    std::shared_ptr<const std::vector<std::int32_t>> GetSharedSequence(std::int32_t iCount);

    // Reads at the position. Past the end of the data a read answers 0 and
    // marks the stream failed; once failed every read answers 0.
    bool HasError() const { return m_bError; }
    void SetError() { m_bError = true; }
    std::int32_t GetPosition() const { return m_iPosition; }
    std::int32_t GetBytesLeft() const { return m_iBufferSize - m_iPosition; }
    bool ReadBytes(void* pOut, std::size_t uSize);
    // The next uSize bytes where they lie, skipped over; none (and the stream
    // failed) when they are not all there.
    const std::uint8_t* ReadInPlace(std::size_t uSize);
    std::uint8_t ReadU8();
    // Little-endian whatever the host's order.
    std::uint16_t ReadU16();
    bool ReadBool();
    std::int32_t ReadI32();
    std::uint32_t ReadU32();
    float ReadF32();
    // A count is checked once, against what it sizes, never against the
    // stream's size or the bytes around its record, so a record loads, and
    // loads as the same, in the load of its own save:
    // - a count of elements that follow in the record (ReadCount), against
    //   the bytes left, before anything is allocated;
    // - a count that sizes containers the record links (a geometry's
    //   vertices, a mesh's triangles), in the link pass against what those
    //   containers hold (BackedCount, or a refusal where a kind needs every
    //   container whole); their own records' ReadCount bounded them, so
    //   nothing sized by such a count outgrows the stream.
    // Reads a count of elements of the given size: fails (and answers 0)
    // when it is negative or the elements would not fit in the bytes left.
    std::int32_t ReadCount(std::size_t uElementSize);
    // A linked count as the containers back it: the count, or iBacked when
    // it claims more. A negative count is left as it is (its record's Load
    // fails it).
    static std::int32_t BackedCount(std::int32_t iCount, std::int64_t iBacked)
    {
        return iCount > iBacked ? static_cast<std::int32_t>(iBacked < 0 ? 0 : iBacked) : iCount;
    }
    // A length below 1 gives none, otherwise a NUL-terminated copy.
    bool ReadString(std::unique_ptr<char[]>& sOut);

    // --- Saving: used by the classes' Save and CollectForSave.
    // Writes are bounded by the buffer sized before saving; a write past it
    // writes nothing and marks the stream failed.
    bool WriteBytes(const void* pData, std::size_t uSize);
    void WriteU8(std::uint8_t uValue) { WriteBytes(&uValue, 1); }
    void WriteBool(bool bValue) { WriteU8(bValue ? 1 : 0); }
    void WriteU16(std::uint16_t uValue);
    void WriteI32(std::int32_t iValue);
    void WriteU32(std::uint32_t uValue);
    void WriteF32(float fValue);
    void WriteString(const char* sText);
    // The saved address of an object (0 for none or one not registered).
    void WriteLink(const TsgObject* pObject) { WriteU32(GetSavedAddress(pObject)); }
    std::uint32_t GetSavedAddress(const TsgObject* pObject) const;
    // Bytes a string takes in the stream.
    static std::size_t GetStringSize(const char* sText);

    // Registers the object and everything it reaches, depth first, each
    // once. The classes' CollectForSave hand what they reference to it; called
    // from there it only queues the object for the walk that runs, so a chain
    // of any length is walked by a loop rather than one frame per link.
    void Collect(TsgObject* pObject);
    // Enters the object in the registration; false when it was there.
    bool RegisterObject(TsgObject* pObject);
    bool IsRegistered(const TsgObject* pObject) const;
    const std::vector<TsgObject*>& GetRegistration() const { return m_aRegistration; }

    // Sums over every object reachable from the top-level ones.
    std::size_t GetStreamedSize();
    std::size_t GetHeapSize();
    bool SaveStringTrees(const char* sFileName, int iIndent);

    virtual int SaveHostChunks(ChunkWriterI* pWriter);
    virtual int LoadHostChunks(ChunkFileReaderC* pReader);
    virtual int ResolveHostFiles(TsgHostContext* pContext);
    virtual int BindToHost(TsgHostContext* pContext);
    virtual void CollectHostFiles(std::vector<FileHandleC*>& aFiles);
    virtual void RegisterTopLevel();
    virtual void ClearRegistration();
    // These work on the current registration.
    // The containers' buffers, made through the buffer objects given.
    virtual void CreateBuffers(TsgBufferObjects* pBuffers);
    virtual void DeleteBuffers();
    virtual void PrepareGeometry();
    virtual void Prepare();

    // A class name as stored by older tools, in its current form.
    static std::string RewriteLegacyName(const char* sName);

private:
    bool LoadRecords();
    void DiscardLoad(bool bFailed);
    void KeepReachable(std::vector<TsgSmartPointer<TsgObject>>& aLoaded);
    TsgObject* FindInMap(std::uint32_t uAddress) const;
    // Records a link handed out during the link pass.
    TsgObject* NoteLink(TsgObject* pObject) const;
    void PlanCountedLinks();

    std::int32_t m_iVersionMajor = -1;
    std::int32_t m_iVersionMinor = -1;
    std::vector<TsgObject*> m_aTopLevel;
    // The same objects, so a load of many records checks each in constant time.
    std::unordered_set<const TsgObject*> m_aTopLevelSet;
    // While loading: saved address -> link record, walked in address order.
    std::map<std::uint32_t, TsgStreamLink*> m_aLoadMap;
    std::vector<std::unique_ptr<TsgStreamLink>> m_aLinks;
    // The link pass: the object resolving its links, and every link handed
    // out, counted or plain, as (holder, linked object).
    TsgObject* m_pResolving = nullptr;
    mutable std::vector<std::pair<TsgObject*, TsgObject*>> m_aLinkEdges;
    // Every counted link Load queued; the loop check sets m_bKept.
    struct CountedNote {
        TsgStreamLink* m_pLink;
        std::uint32_t m_uAddress;
        const TsgTypeRecord* m_pRecord;
        TsgLinkRole m_eRole;
        bool m_bSole;
        bool m_bKept;
    };
    std::vector<CountedNote> m_aCountedNotes;
    TsgLoadedScene m_aLoaded;
    TsgSmartPointer<TsgSmartIntDataContainer> m_spIndexContainer;
    std::shared_ptr<std::vector<std::int32_t>> m_spSequence;
    // While registering: object -> saved address.
    std::unordered_map<const TsgObject*, std::uint32_t> m_aRegistered;
    std::vector<TsgObject*> m_aRegistration;
    // What the CollectForSave running now referenced, in its order.
    bool m_bCollecting = false;
    std::vector<TsgObject*> m_aCollectQueued;
    std::int32_t m_iBufferSize = 0;
    std::int32_t m_iPosition = 0;
    const std::uint8_t* m_pReadBuffer = nullptr;
    std::uint8_t* m_pWriteBuffer = nullptr;
    bool m_bError = false;
    std::string m_sUnknownClass;
};
