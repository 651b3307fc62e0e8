/*
 * Gives each object its lifetime, its links and its base record in a stream. Counted links raise a
 * reference count and, when they have a holder, sit in two lists at once, that of the target and
 * that of the holder; plain links sit only in a list of their target, whose destructor clears
 * them. A load reads the record first and resolves the controller link in a later step, while a
 * save first collects what is reachable and then writes. Name searches and ID changes also start
 * here, the latter going through the process-wide ID book.
 */
#include "engine/core/tsg_object.h"

#include <cstring>
#include <unordered_set>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_object_ids.h"
#include "engine/core/tsg_stream.h"

namespace {

// None stays none, so an object without a name stays distinct from one whose name is empty.
std::unique_ptr<char[]> copyText(const char* sText)
{
    if (sText == nullptr) {
        return nullptr;
    }
    const std::size_t uLength = std::strlen(sText);
    auto sCopy = std::make_unique<char[]>(uLength + 1);
    std::memcpy(sCopy.get(), sText, uLength + 1);
    return sCopy;
}

}  // namespace

void TsgAddReference(TsgObject* pObject) { ++pObject->m_iReferences; }

void TsgReleaseReference(TsgObject* pObject)
{
    if (--pObject->m_iReferences != 0) {
        return;
    }
    // An object freed while another one is being freed waits in the list of
    // the outermost release: a chain of any length (controllers, effects,
    // children, rooms) is freed by this loop, not one nested destructor per
    // link.
    thread_local std::vector<TsgObject*>* t_pFreeing = nullptr;
    // A destructor run by the loop below comes back here for each link it drops to zero, finds the
    // list set and only queues the object.
    if (t_pFreeing != nullptr) {
        t_pFreeing->push_back(pObject);
        return;
    }
    std::vector<TsgObject*> aFreeing{pObject};
    t_pFreeing = &aFreeing;
    while (!aFreeing.empty()) {
        TsgObject* pNext = aFreeing.back();
        // The entry is taken off before the delete, because the destructor may push more objects
        // onto this same list.
        aFreeing.pop_back();
        delete pNext;
    }
    // The list is local to this call, so the pointer must be cleared before it goes; the next
    // release to reach zero then starts a list of its own.
    t_pFreeing = nullptr;
}

void TsgPlainLink::Link(TsgObject* pObject, void* pTyped)
{
    // Leaves the old target's list first. A link with no previous one is the head, so the target's
    // head pointer is moved on instead of a neighbour's.
    if (m_pObject != nullptr) {
        (m_pPrevious != nullptr ? m_pPrevious->m_pNext : m_pObject->m_pPlainLinks) = m_pNext;
        if (m_pNext != nullptr) {
            m_pNext->m_pPrevious = m_pPrevious;
        }
    }
    m_pObject = pObject;
    m_pTyped = pObject != nullptr ? pTyped : nullptr;
    m_pPrevious = nullptr;
    m_pNext = nullptr;
    if (pObject != nullptr) {
        m_pNext = pObject->m_pPlainLinks;
        if (m_pNext != nullptr) {
            m_pNext->m_pPrevious = this;
        }
        pObject->m_pPlainLinks = this;
    }
}

// Needs m_pTarget to be the old target still, as the heads of both lists are found through the
// link's own ends. A link without a holder was never listed and is left as it is.
void TsgHeldLink::Unlist()
{
    if (m_pTarget == nullptr || m_pHolder == nullptr) {
        return;
    }
    (m_pPreviousIn != nullptr ? m_pPreviousIn->m_pNextIn : m_pTarget->m_pHolders) = m_pNextIn;
    if (m_pNextIn != nullptr) {
        m_pNextIn->m_pPreviousIn = m_pPreviousIn;
    }
    (m_pPreviousOut != nullptr ? m_pPreviousOut->m_pNextOut : m_pHolder->m_pHeld) = m_pNextOut;
    if (m_pNextOut != nullptr) {
        m_pNextOut->m_pPreviousOut = m_pPreviousOut;
    }
    m_pPreviousIn = m_pNextIn = m_pPreviousOut = m_pNextOut = nullptr;
}

void TsgHeldLink::List()
{
    m_pNextIn = m_pTarget->m_pHolders;
    if (m_pNextIn != nullptr) {
        m_pNextIn->m_pPreviousIn = this;
    }
    m_pTarget->m_pHolders = this;
    m_pNextOut = m_pHolder->m_pHeld;
    if (m_pNextOut != nullptr) {
        m_pNextOut->m_pPreviousOut = this;
    }
    m_pHolder->m_pHeld = this;
}

void TsgHeldLink::Hold(TsgObject* pTarget, void* pTyped)
{
    if (pTarget == m_pTarget) {
        return;
    }
    // The new target is counted before the old one is let go: if A is the only holder of B and
    // this link moves from A to B, B goes from 1 to 2 and back to 1 as A ends, instead of being
    // freed with it.
    if (pTarget != nullptr) {
        TsgAddReference(pTarget);
    }
    Unlist();
    TsgObject* pOld = m_pTarget;
    m_pTarget = pTarget;
    m_pTyped = pTarget != nullptr ? pTyped : nullptr;
    if (pTarget != nullptr && m_pHolder != nullptr) {
        List();
    }
    // Released last, since this may run destructors; by then the link and both lists already show
    // the new target.
    if (pOld != nullptr) {
        TsgReleaseReference(pOld);
    }
}

TsgObject::TsgObject() : m_uId(TsgAcquireObjectId()) {}

TsgObject::~TsgObject()
{
    // Linking a plain link to none takes it off the head of this list, so the loop moves on by
    // itself and ends when every plain link here reads none.
    while (m_pPlainLinks != nullptr) {
        m_pPlainLinks->Link(nullptr, nullptr);
    }
    m_spFirstController.Reset();
    m_sName.reset();
    TsgReleaseObjectId(m_uId);
}

const TsgTypeRecord* TsgObject::getTypeRecord() const { return &TsgTypeOf<TsgObject>; }

// Reads in the order Save writes after the type name: address, name, flag, ID, first controller. A
// change to one needs the same change in the other.
void TsgObject::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    stream.InsertInMap(stream.ReadU32(), pLink);
    stream.ReadString(m_sName);
    m_uFlag = stream.ReadU8();
    // The constructor already took a made ID; going through SetId gives that one back to the book
    // and enters the saved one.
    SetId(stream.ReadU32());
    stream.AddCountedLink<TsgController>(pLink, stream.ReadU32(), TsgLinkRole::PART, true);
}

void TsgObject::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    m_spFirstController = stream.GetCountedFromMapAs<TsgController>(pLink);
}

bool TsgObject::CollectForSave(TsgStream& stream)
{
    // Registering comes before the controllers are followed, so a walk that leads back to this
    // object stops here.
    if (!stream.RegisterObject(this)) {
        return false;
    }
    if (m_spFirstController) {
        stream.Collect(m_spFirstController.Get());
    }
    return true;
}

void TsgObject::Save(TsgStream& stream) const
{
    stream.WriteString(getTypeRecord()->GetName());
    stream.WriteU32(stream.GetSavedAddress(this));
    stream.WriteString(m_sName.get());
    stream.WriteU8(m_uFlag);
    stream.WriteU32(m_uId);
    stream.WriteLink(m_spFirstController.Get());
}

std::size_t TsgObject::GetHeapSize() const
{
    return sizeof(TsgObject) + (m_sName ? std::strlen(m_sName.get()) + 1 : 0);
}

std::size_t TsgObject::GetStreamedSize() const
{
    // The 21 stands for all that Save writes besides the characters of the two strings, so a field
    // added there must be added here. Terminators are not counted: a name of 3 characters adds 3
    // here but 4 to GetHeapSize.
    return std::strlen(getTypeRecord()->GetName()) + (m_sName ? std::strlen(m_sName.get()) : 0) + 21;
}

bool TsgObject::InsertExtraData(std::uint32_t uKey, const TsgExtraData& data)
{
    return m_aExtraData.emplace(uKey, data).second;
}

int TsgObject::RemoveExtraData(std::uint32_t uKey) { return static_cast<int>(m_aExtraData.erase(uKey)); }

TsgExtraData TsgObject::FindExtraData(std::uint32_t uKey)
{
    auto it = m_aExtraData.find(uKey);
    return it == m_aExtraData.end() ? TsgExtraData{} : it->second;
}

int TsgObject::SaveHostData(ChunkWriterI*) { return 0; }
int TsgObject::LoadHostData(ChunkFileReaderC*) { return 0; }
int TsgObject::ResolveHostFiles(TsgHostContext*) { return 0; }
void TsgObject::CollectHostFiles(std::vector<FileHandleC*>&) {}
int TsgObject::BindToHost(TsgHostContext*) { return 0; }

TsgObject* TsgObject::FindByName(const char* sName)
{
    // An object without a name matches nothing, and neither does a search for none.
    if (sName != nullptr && m_sName && std::strcmp(m_sName.get(), sName) == 0) {
        return this;
    }
    return nullptr;
}

namespace {

// How many CollectByName calls this thread is inside: only the outermost
// drops repeats, once, over all that the collection listed.
thread_local int t_iCollecting = 0;

struct Collecting {
    Collecting() { ++t_iCollecting; }
    ~Collecting() { --t_iCollecting; }
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;
};

}  // namespace

// Only what this call appends is compared; entries the caller had before stay and are not looked
// at. With X already listed and A, B, A collected, uFrom is 1, the kept entries move to places 1
// and 2, and the list is cut to X, A, B.
void TsgObject::CollectByName(const char* sName, std::vector<TsgObject*>& aFound)
{
    const std::size_t uFrom = aFound.size();
    {
        // The scope closes before the count is tested, so the outermost call sees 0 and a nested
        // one still sees its caller's.
        Collecting collecting;
        CollectNamed(sName, aFound);
    }
    if (t_iCollecting > 0 || aFound.size() - uFrom < 2) {
        return;
    }
    std::unordered_set<const TsgObject*> kListed;
    std::size_t uTo = uFrom;
    for (std::size_t i = uFrom; i < aFound.size(); ++i) {
        if (kListed.insert(aFound[i]).second) {
            aFound[uTo++] = aFound[i];
        }
    }
    aFound.resize(uTo);
}

void TsgObject::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    // Named by class to bypass overrides: a virtual call could answer with another object, while
    // what is pushed is this one.
    if (TsgObject::FindByName(sName) != nullptr) {
        aFound.push_back(this);
    }
}

TsgObject* TsgObject::CloneShared() { return nullptr; }
void TsgObject::PrepareAfterLoad() {}

bool TsgObject::IsDerived(const TsgObject* pObject, const TsgTypeRecord* pRecord)
{
    return pObject != nullptr && pObject->getTypeRecord()->IsDerivedFrom(pRecord);
}

TsgObject* TsgObject::CastTo(TsgObject* pObject, const TsgTypeRecord* pRecord)
{
    return IsDerived(pObject, pRecord) ? pObject : nullptr;
}

bool TsgObject::AttachController(TsgController* pController)
{
    return TsgControllerChain::Append(this, m_spFirstController, m_pLastController, pController);
}

bool TsgObject::DetachController(TsgController* pController)
{
    return TsgControllerChain::Detach(m_spFirstController, m_pLastController, pController);
}

// The copy is complete before the old text is freed, so an object's own GetName() can be passed
// in.
void TsgObject::SetName(const char* sName) { m_sName = copyText(sName); }

void TsgObject::SetId(std::uint32_t uId)
{
    // The book needs the ID held until now, so it is told before the member changes.
    TsgChangeObjectId(m_uId, uId);
    m_uId = uId;
}

int TsgObject::GetLiveCount() { return TsgGetLiveObjectCount(); }
