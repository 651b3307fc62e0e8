#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/tsg_extra_data.h"
#include "engine/core/tsg_held_pointer.h"
#include "engine/core/tsg_plain_pointer.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/core/tsg_type_record.h"

class TsgController;
class TsgStream;
struct TsgChainLinkParts;
class TsgStreamLink;
class TsgHostContext;
class ChunkWriterI;
class ChunkFileReaderC;
class FileHandleC;

// Root of every engine class: reference count, extra-data map (which holds
// the parameter-ID field registry), flag byte, name, a 32-bit ID that a save
// and a load keep unchanged, and the head of the controller chain.
class TsgObject {
public:
    TsgObject();
    TsgObject(const TsgObject&) = delete;
    TsgObject& operator=(const TsgObject&) = delete;

    // The 21 operations every class keeps in this order.
    virtual const TsgTypeRecord* getTypeRecord() const;
    // Reads this class level's part of a record; base part first.
    virtual void Load(TsgStream& stream, TsgStreamLink* pLink);
    // Turns the addresses queued by Load into objects; base part first.
    virtual void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink);
    // Registers the object and what it references once; false when it was
    // registered already.
    virtual bool CollectForSave(TsgStream& stream);
    virtual void Save(TsgStream& stream) const;
    virtual TsgStringTreePtr BuildStringTree(bool bFull);
    virtual std::size_t GetHeapSize() const;
    // Exactly the bytes Save writes.
    virtual std::size_t GetStreamedSize() const;
    // False, and no change, when the key is present.
    virtual bool InsertExtraData(std::uint32_t uKey, const TsgExtraData& data);
    virtual int RemoveExtraData(std::uint32_t uKey);
    // The entry for the key; an entry with no address when there is none.
    virtual TsgExtraData FindExtraData(std::uint32_t uKey);
    virtual int SaveHostData(ChunkWriterI* pWriter);
    virtual int LoadHostData(ChunkFileReaderC* pReader);
    virtual int ResolveHostFiles(TsgHostContext* pContext);
    virtual void CollectHostFiles(std::vector<FileHandleC*>& aFiles);
    virtual int BindToHost(TsgHostContext* pContext);
    virtual ~TsgObject();
    virtual TsgObject* FindByName(const char* sName);
    // Appends every object this one reaches whose name is sName, each once,
    // where it was met first: an object reached two ways (a child that is a
    // mirror too, a patch in two slots) is listed once.
    void CollectByName(const char* sName, std::vector<TsgObject*>& aFound);
    // What a kind reaches: this object when it has the name, then what it
    // links, each through CollectByName. The outermost CollectByName under
    // way drops what was listed already, so a kind never checks.
    virtual void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound);
    // A new object sharing this one's data, or none.
    virtual TsgObject* CloneShared();
    // Run on every object of a freshly loaded stream by TsgStream::Prepare.
    virtual void PrepareAfterLoad();

    // Beyond the 21: what the stream and the name searches ask of the
    // classes above this library, through this type.
    // Run on every object of a freshly loaded stream by
    // TsgStream::PrepareGeometry, before any PrepareAfterLoad; empty here,
    // geometries choose their containers' buffer usage.
    virtual void PrepareBufferUsage() {}
    // The parts of a link of a chain the name searches walk
    // (tsg_chain_search.h); false, parts untouched, for other kinds.
    virtual bool ReadChainLink(TsgChainLinkParts&) const { return false; }

    // Builds the TsgObject level of the description (expander of lazy nodes).
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

    static bool IsDerived(const TsgObject* pObject, const TsgTypeRecord* pRecord);
    static TsgObject* CastTo(TsgObject* pObject, const TsgTypeRecord* pRecord);
    template <class T>
    static T* CastTo(TsgObject* pObject)
    {
        return IsDerived(pObject, &TsgTypeOf<T>) ? static_cast<T*>(pObject) : nullptr;
    }
    bool IsExactly(const TsgTypeRecord* pRecord) const { return getTypeRecord() == pRecord; }

    // Registers a parameter field under its parameter ID.
    template <class T>
    bool InsertField(std::uint32_t uKey, T* pField)
    {
        return InsertExtraData(uKey, TsgMakeFieldEntry(pField));
    }
    // The field registered under the ID when it holds a T, else none. A
    // value of several floats also fits a float entry whose run of floats
    // (its size) holds all its components.
    template <class T>
    T* FindField(std::uint32_t uKey)
    {
        TsgExtraData data = FindExtraData(uKey);
        const bool bKind = data.m_eKind == TsgFieldKindOf<T> ||
                           (TsgFloatComponents<T> && data.m_eKind == TsgFieldKind::Float);
        if (data.m_pAddress == nullptr || !bKind || data.m_uSize < sizeof(T)) {
            return nullptr;
        }
        return static_cast<T*>(data.m_pAddress);
    }

    // Appends the controller and the controllers it leads to, each taking
    // this object; refused (nothing changed) for none, a controller that
    // names an object or has a holder, or one that would close a loop.
    bool AttachController(TsgController* pController);
    // Unlinks the controller; refused when it is not in the chain.
    bool DetachController(TsgController* pController);
    TsgController* GetFirstController() const { return m_spFirstController.Get(); }

    // Frees the old name and stores a copy of the new one (or none).
    void SetName(const char* sName);
    const char* GetName() const { return m_sName.get(); }
    std::uint32_t GetId() const { return m_uId; }
    void SetId(std::uint32_t uId);
    std::uint8_t GetFlag() const { return m_uFlag; }
    void SetFlag(std::uint8_t uFlag) { m_uFlag = uFlag; }
    int GetReferenceCount() const { return m_iReferences; }
    // The counted links to the object, less the holds of loaded scenes.
    int GetLinkCount() const { return m_iReferences - m_iSceneHolds; }
    std::size_t GetExtraDataCount() const { return m_aExtraData.size(); }

    // Number of live engine objects in the process.
    static int GetLiveCount();

    // The counted links of other objects to this one, and this one's to
    // others (engine/core/tsg_held_pointer.h); none past the last.
    const TsgHeldLink* GetFirstHolderLink() const { return m_pHolders; }
    const TsgHeldLink* GetFirstHeldLink() const { return m_pHeld; }

private:
    friend class TsgPlainLink;
    friend class TsgHeldLink;
    friend class TsgSceneHold;
    friend void TsgAddReference(TsgObject* pObject);
    friend void TsgReleaseReference(TsgObject* pObject);

    std::int32_t m_iReferences = 0;
    std::int32_t m_iSceneHolds = 0;
    std::unordered_map<std::uint32_t, TsgExtraData> m_aExtraData;
    std::uint8_t m_uFlag = 0;
    std::unique_ptr<char[]> m_sName;
    std::uint32_t m_uId;
    TsgHeldLink* m_pHolders = nullptr;
    TsgHeldLink* m_pHeld = nullptr;
    TsgHeldPointer<TsgController> m_spFirstController{this};
    // The chain's last link as the linking calls left it (tsg_chain_walk.h).
    TsgPlainPointer<TsgController> m_pLastController;
    // The plain links to this object, cleared as it ends.
    TsgPlainLink* m_pPlainLinks = nullptr;
};

// Keeps an object that something holds alive while it lives: what a pass
// stands on, which a visit of the pass may let go of. An object that
// nothing holds is left alone: its keeper is the caller, and a hold
// would end it.
class TsgPassHold {
public:
    explicit TsgPassHold(TsgObject* pObject)
        : m_sp(pObject != nullptr && pObject->GetReferenceCount() > 0 ? pObject : nullptr)
    {
    }

private:
    TsgSmartPointer<TsgObject> m_sp;
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgObject)
