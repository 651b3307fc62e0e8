/*
 * Loads a graph of objects from a byte buffer and saves one back. A load runs in fixed stages:
 * LoadRecords makes the objects, the link passes turn saved addresses into pointers through the
 * address map, KeepReachable keeps what the top-level objects lead to, and DiscardLoad drops the
 * bookkeeping. A save first registers the objects to write, since the position in that list gives
 * the saved address, then sizes the buffer and writes the records. Both directions share one
 * position, size and error flag; once the flag is set, further byte reads and writes fail, so
 * callers can check it late.
 */
#include "engine/core/tsg_stream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/core/tsg_stream_failure.h"
#include "platform/debug_output.h"

// Integers and floats are copied between the buffer and memory as they stand, with no byte
// swapping, which is right only where memory has the stream's byte order.
static_assert(std::endian::native == std::endian::little, "the scene stream is little-endian");

TsgStreamLink* TsgCreateStreamLink(TsgStream& stream, TsgObject* pObject) { return stream.CreateLink(pObject); }

namespace {

std::string& failed_record()
{
    // One string per thread, so loads running on different threads do not overwrite each other's
    // failure text.
    thread_local std::string s_sRecord;
    return s_sRecord;
}

void note_failed_record(int iRecord, const char* sClass, std::int32_t iAt)
{
    char sText[160];
    // The class name can come straight from the stream at any length; cutting it to 80 characters
    // keeps the text within the 160.
    std::snprintf(sText, sizeof(sText), "record %d (%.80s)", iRecord, sClass ? sClass : "no class name");
    failed_record() = sText;
    // A negative position means none is known, as for a failed link pass, and the text then ends
    // after the class name.
    if (iAt >= 0) {
        std::snprintf(sText, sizeof(sText), " at byte %d", static_cast<int>(iAt));
        failed_record() += sText;
    }
}

// For the first link pass that fails: records and links are made in the same
// order, so the link's place is the record's.
void note_failed_link(const std::vector<std::unique_ptr<TsgStreamLink>>& aLinks, const TsgStreamLink* pFailed)
{
    for (std::size_t i = 0; i < aLinks.size(); ++i) {
        if (aLinks[i].get() == pFailed) {
            const TsgTypeRecord* pType = pFailed->GetObject()->getTypeRecord();
            // Records are counted from 1, so the link at index 0 belongs to record 1.
            note_failed_record(static_cast<int>(i) + 1, pType ? pType->GetName() : nullptr, -1);
            return;
        }
    }
    note_failed_record(0, nullptr, -1);
}

}  // namespace

const std::string& TsgLastFailedStreamRecord() { return failed_record(); }

TsgStream::TsgStream() = default;

TsgStream::~TsgStream()
{
    RemoveAll();
    ClearRegistration();
}

// Takes one reference per object held. The vector keeps the order and the set answers IsTopLevel
// without a search, so each change must be made to both.
bool TsgStream::Insert(TsgObject* pObject)
{
    if (pObject == nullptr || IsTopLevel(pObject)) {
        return false;
    }
    TsgAddReference(pObject);
    m_aTopLevel.push_back(pObject);
    m_aTopLevelSet.insert(pObject);
    return true;
}

bool TsgStream::Remove(TsgObject* pObject)
{
    for (auto it = m_aTopLevel.begin(); it != m_aTopLevel.end(); ++it) {
        if (*it == pObject) {
            // Both entries go before the release, which may delete the object.
            m_aTopLevel.erase(it);
            m_aTopLevelSet.erase(pObject);
            TsgReleaseReference(pObject);
            return true;
        }
    }
    return false;
}

void TsgStream::RemoveAll()
{
    std::vector<TsgObject*> aOld;
    // The members are emptied before the first release, so a destructor that comes back to this
    // stream finds no half-released list.
    aOld.swap(m_aTopLevel);
    m_aTopLevelSet.clear();
    for (TsgObject* pObject : aOld) {
        TsgReleaseReference(pObject);
    }
    TsgLoadedScene aLoaded;
    aLoaded.swap(m_aLoaded);
}

// Moves the hold on the loaded scene to the caller and leaves the stream only its references to
// the top-level objects. A second call answers an empty scene. Objects linked only plainly live on
// just as long as the caller keeps the answer.
TsgLoadedScene TsgStream::TakeLoaded()
{
    TsgLoadedScene aLoaded;
    aLoaded.swap(m_aLoaded);
    return aLoaded;
}

TsgObject* TsgStream::GetObjectAt(int iIndex) const
{
    if (iIndex < 0 || iIndex >= GetObjectCount()) {
        return nullptr;
    }
    // A borrowed pointer: no reference is added, so it is good only while something still holds
    // the object.
    return m_aTopLevel[static_cast<std::size_t>(iIndex)];
}

bool TsgStream::IsTopLevel(const TsgObject* pObject) const { return m_aTopLevelSet.count(pObject) != 0; }

// ---------------------------------------------------------------- loading

bool TsgStream::LoadFromFile(const char* sFileName)
{
    m_sUnknownClass.clear();
    if (sFileName == nullptr) {
        return false;
    }
    std::FILE* pFile = std::fopen(sFileName, "rb");
    if (pFile == nullptr) {
        return false;
    }
    long iLength = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0) {
        iLength = std::ftell(pFile);
    }
    // A file of exactly HEADER_SIZE bytes passes and loads as zero records; a length of -1 from a
    // failed seek or tell is refused here too. The upper limit exists because positions are 32-bit
    // signed.
    if (iLength <= HEADER_SIZE - 1 || iLength > INT32_MAX || std::fseek(pFile, 0, SEEK_SET) != 0) {
        std::fclose(pFile);
        return false;
    }
    // Not zeroed: the read fills it or the load fails.
    const auto uLength = static_cast<std::size_t>(iLength);
    std::unique_ptr<std::uint8_t[]> aData(new std::uint8_t[uLength]);
    const bool bRead = std::fread(aData.get(), 1, uLength, pFile) == uLength;
    std::fclose(pFile);
    if (!bRead) {
        return false;
    }
    TsgStreamVersion version = TsgStreamVersion::FromHeader(aData.get(), uLength);
    // Stored before the validity test, so the version of a refused file can still be asked for.
    m_iVersionMajor = version.GetMajor();
    m_iVersionMinor = version.GetMinor();
    if (!version.IsValid()) {
        return false;
    }
    return LoadFromBuffer(HEADER_SIZE, static_cast<std::int32_t>(iLength), aData.get());
}

// iSize is the end of the buffer, not the length after iOffset: with iOffset 100 and iSize 1000,
// 900 bytes are read. Whatever the stream held before is released first, even when the arguments
// are then refused. The buffer is borrowed and must last until the call returns.
bool TsgStream::LoadFromBuffer(std::int32_t iOffset, std::int32_t iSize, const std::uint8_t* pBuffer)
{
    RemoveAll();
    failed_record().clear();
    m_sUnknownClass.clear();
    if (iOffset < 0 || iSize < iOffset || (pBuffer == nullptr && iSize > 0)) {
        note_failed_record(0, nullptr, iOffset);
        return false;
    }
    // Starting at 0 leaves no room for a header, so the version is set to 1.6 here; with another
    // offset the version already stored stays in force.
    if (iOffset == 0) {
        m_iVersionMajor = 1;
        m_iVersionMinor = 6;
    }
    ClearRegistration();
    m_iBufferSize = iSize;
    m_iPosition = iOffset;
    m_pReadBuffer = pBuffer;
    m_bError = false;

    bool bLoaded = LoadRecords();
    if (bLoaded) {
        PlanCountedLinks();
        // Ascending saved address, as the map orders them. A link pass
        // that finds its object's data inconsistent fails the load.
        m_bError = false;
        std::unordered_set<const TsgStreamLink*> aMapped;
        aMapped.reserve(m_aLoadMap.size());
        for (auto& entry : m_aLoadMap) {
            aMapped.insert(entry.second);
            // While this is set, NoteLink records each object found as an edge from the one being
            // resolved; KeepReachable later walks those edges.
            m_pResolving = entry.second->GetObject();
            entry.second->GetObject()->ResolveLinks(*this, entry.second);
            // Only the first failure is named. The passes go on for the remaining objects, but the
            // flag stays set and the load fails.
            if (m_bError && failed_record().empty()) {
                note_failed_link(m_aLinks, entry.second);
            }
        }
        // A record the map does not hold (its address repeats an earlier
        // one, or is 0) keeps its references unresolved, but its data is
        // still checked, or a save would write what no load takes back.
        for (auto& pLink : m_aLinks) {
            if (aMapped.count(pLink.get()) == 0) {
                TsgStreamLink none(pLink->GetObject());
                m_pResolving = none.GetObject();
                none.GetObject()->ResolveLinks(*this, &none);
                if (m_bError && failed_record().empty()) {
                    note_failed_link(m_aLinks, pLink.get());
                }
            }
        }
        m_pResolving = nullptr;
        bLoaded = !m_bError;
        // Links are resolved: these references let go of what nothing else
        // holds in a failed load; a good one keeps what its top-level
        // objects reach.
        std::vector<TsgSmartPointer<TsgObject>> aLoaded;
        // From here each loaded object has a counted holder, so releasing the top-level list or
        // choosing the reachable ones cannot destroy an object too early.
        aLoaded.reserve(m_aLinks.size());
        for (auto& pLink : m_aLinks) {
            aLoaded.emplace_back(pLink->GetObject());
        }
        if (!bLoaded) {
            RemoveAll();
        } else {
            KeepReachable(aLoaded);
        }
        // False even after a failed link pass: the counted references free the objects. Passing
        // true would also visit link records whose objects KeepReachable has already let go.
        DiscardLoad(false);
        m_pReadBuffer = nullptr;
        m_iBufferSize = 0;
        m_iPosition = 0;
        m_bError = false;
        return bLoaded;
    }
    DiscardLoad(!bLoaded);
    m_pReadBuffer = nullptr;
    m_iBufferSize = 0;
    m_iPosition = 0;
    m_bError = false;
    return bLoaded;
}

// Reads records until the position reaches the end. Each is an optional top-level marker, a class
// name and the body its creator reads. Stray bytes at the end fail the load, because they are
// taken as the start of another record.
bool TsgStream::LoadRecords()
{
    for (int iRecord = 1; m_iPosition < m_iBufferSize; ++iRecord) {
        // Kept from before the name, so a failure reports where the record begins rather than
        // where reading stopped.
        const std::int32_t iStart = m_iPosition;
        auto fail = [&](const char* sClass) {
            note_failed_record(iRecord, sClass, iStart);
            return false;
        };
        std::unique_ptr<char[]> sName;
        if (!ReadString(sName)) {
            return fail(nullptr);
        }
        bool bTopLevel = false;
        if (sName && std::strcmp(sName.get(), TOP_LEVEL_MARKER) == 0) {
            bTopLevel = true;
            if (!ReadString(sName)) {
                return fail(nullptr);
            }
        }
        // ReadString succeeds with no text for a length of 0 or less, so a missing class name
        // needs its own test.
        if (!sName) {
            return fail(nullptr);
        }
        const TsgStreamFactoryEntry* pEntry = findStreamFactory(RewriteLegacyName(sName.get()).c_str());
        if (pEntry == nullptr) {
            // The name as stored, before any rewriting, so the caller sees what the data really
            // contains.
            m_sUnknownClass = sName.get();
            char sMessage[320];
            std::snprintf(sMessage, sizeof(sMessage), "Unknown stream class '%.256s'.\n", sName.get());
            OutputDebugStringA(sMessage);
            return fail(sName.get());
        }
        if (pEntry->m_pLoad == nullptr) {
            return fail(sName.get());
        }
        const std::size_t uLinks = m_aLinks.size();
        TsgObject* pObject = pEntry->m_pLoad(*this);
        if (pObject == nullptr) {
            return fail(sName.get());
        }
        if (m_bError) {
            // A creator that made no link record leaves the object to us.
            if (m_aLinks.size() == uLinks || m_aLinks.back()->GetObject() != pObject) {
                // An object that has a link record is left to DiscardLoad, which deletes it;
                // deleting it here as well would free it twice.
                delete pObject;
            }
            return fail(sName.get());
        }
        if (bTopLevel) {
            Insert(pObject);
        }
    }
    return true;
}

// Walks the recorded edges from the top-level objects with an explicit stack, so a long chain of
// links cannot exhaust the call stack. With edges A to B and B to C, and D linked from nowhere, a
// top-level A keeps A, B and C.
void TsgStream::KeepReachable(std::vector<TsgSmartPointer<TsgObject>>& aLoaded)
{
    // What a top-level object reaches through any link, counted or plain,
    // is the loaded scene, and the stream holds all of it: a plain link
    // never keeps its object, and an owner outside the graph closes no loop.
    // What nothing reaches goes with aLoaded.
    std::unordered_map<TsgObject*, std::vector<TsgObject*>> aLinksOf;
    for (const auto& edge : m_aLinkEdges) {
        aLinksOf[edge.first].push_back(edge.second);
    }
    std::unordered_set<TsgObject*> aReached;
    std::vector<TsgObject*> aPending;
    for (TsgObject* pTop : m_aTopLevel) {
        // The set marks an object when it is first pushed, so loops and repeated edges end here.
        if (aReached.insert(pTop).second) {
            aPending.push_back(pTop);
        }
        while (!aPending.empty()) {
            TsgObject* pObject = aPending.back();
            aPending.pop_back();
            auto it = aLinksOf.find(pObject);
            if (it == aLinksOf.end()) {
                continue;
            }
            for (TsgObject* pLinked : it->second) {
                if (aReached.insert(pLinked).second) {
                    aPending.push_back(pLinked);
                }
            }
        }
    }
    aLinksOf.clear();
    m_aLoaded.clear();
    m_aLoaded.reserve(aReached.size());
    // Goes through aLoaded rather than the set to keep record order. The new references are taken
    // before aLoaded lets go, so no kept object's count touches 0.
    for (auto& sp : aLoaded) {
        if (aReached.count(sp.Get()) != 0) {
            m_aLoaded.emplace_back(sp.Get());
        }
    }
    aLoaded.clear();
}

void TsgStream::DiscardLoad(bool bFailed)
{
    if (bFailed) {
        // No link was resolved, so nothing but the top-level list holds a
        // loaded object: every other one, the half-read one included, goes.
        for (auto& pLink : m_aLinks) {
            TsgObject* pObject = pLink->GetObject();
            // An object with a count is left to whoever holds it; deleting it here would leave
            // that holder with a dangling pointer.
            if (m_aTopLevelSet.count(pObject) == 0 && pObject->GetReferenceCount() == 0) {
                delete pObject;
            }
        }
    }
    // The map's values are raw pointers to records that m_aLinks owns, so neither may be used once
    // the other is cleared.
    m_aLoadMap.clear();
    m_aLinks.clear();
    m_aLinkEdges.clear();
    m_aCountedNotes.clear();
    m_spIndexContainer = nullptr;
    m_spSequence = nullptr;
    ClearRegistration();
}

TsgStreamLink* TsgStream::CreateLink(TsgObject* pObject)
{
    // Each record has its own allocation, so the returned pointer stays valid while the vector
    // grows, until DiscardLoad clears it.
    m_aLinks.push_back(std::make_unique<TsgStreamLink>(pObject));
    return m_aLinks.back().get();
}

namespace {
// Lengthens 0 .. size - 1 to 0 .. n - 1, doubling the room so a load that
// asks for ever larger counts fills each entry once.
void extendSequence(std::vector<std::int32_t>& aSequence, std::int32_t iCount)
{
    const auto uCount = static_cast<std::size_t>(std::max(iCount, 0));
    if (uCount <= aSequence.size()) {
        return;
    }
    if (uCount > aSequence.capacity()) {
        // With room for 100 entries, a request for 101 reserves 200.
        aSequence.reserve(std::max(uCount, 2 * aSequence.capacity()));
    }
    const auto iFrom = static_cast<std::int32_t>(aSequence.size());
    aSequence.resize(uCount);
    // Only the new tail is filled: going from 4 entries to 6 writes 4 and 5.
    std::iota(aSequence.begin() + iFrom, aSequence.end(), iFrom);
}
} // namespace

// The container can be longer than iCount, since it never shrinks during a load, so the user must
// keep its own count. All users share the array: writing to it would spoil the sequence for the
// others, and a later call may move its storage.
TsgSmartIntDataContainer* TsgStream::GetSharedIndexContainer(std::int32_t iCount)
{
    if (!m_spIndexContainer) {
        m_spIndexContainer = new TsgSmartIntDataContainer;
    }
    extendSequence(m_spIndexContainer->GetArray(), iCount);
    return m_spIndexContainer.Get();
}

// Holders share one vector that later calls in the same load may lengthen, so its size and data
// address must be asked for anew.
std::shared_ptr<const std::vector<std::int32_t>> TsgStream::GetSharedSequence(std::int32_t iCount)
{
    if (!m_spSequence) {
        m_spSequence = std::make_shared<std::vector<std::int32_t>>();
    }
    extendSequence(*m_spSequence, iCount);
    return m_spSequence;
}

TsgObject* TsgStream::FindInMap(std::uint32_t uAddress) const
{
    if (uAddress == 0) {
        return nullptr;
    }
    auto it = m_aLoadMap.find(uAddress);
    return it == m_aLoadMap.end() ? nullptr : it->second->GetObject();
}

TsgObject* TsgStream::NoteLink(TsgObject* pObject) const
{
    if (pObject != nullptr && m_pResolving != nullptr) {
        m_aLinkEdges.emplace_back(m_pResolving, pObject);
    }
    return pObject;
}

TsgObject* TsgStream::GetFromMap(std::uint32_t uAddress) const { return NoteLink(FindInMap(uAddress)); }

TsgObject* TsgStream::GetFromMapOfType(std::uint32_t uAddress, const TsgTypeRecord* pRecord) const
{
    TsgObject* pObject = FindInMap(uAddress);
    // An object of the wrong type counts as no link: the caller gets null and no edge is noted, so
    // this reference alone does not keep it in the scene.
    return TsgObject::IsDerived(pObject, pRecord) ? NoteLink(pObject) : nullptr;
}

bool TsgStream::InsertInMap(std::uint32_t uKey, TsgStreamLink* pLink)
{
    if (uKey == 0 || pLink == nullptr) {
        return false;
    }
    // emplace leaves an earlier entry alone, so of two records with the same address the first one
    // wins and the second gets false.
    return m_aLoadMap.emplace(uKey, pLink).second;
}

bool TsgStream::ReadBytes(void* pOut, std::size_t uSize)
{
    if (m_bError || m_pReadBuffer == nullptr || uSize > static_cast<std::size_t>(GetBytesLeft())) {
        // The flag stays set, so a creator may read all its fields and leave the check to
        // LoadRecords. The output is zeroed, so such fields hold 0 instead of leftovers; the
        // position does not move.
        m_bError = true;
        if (pOut != nullptr && uSize > 0) {
            std::memset(pOut, 0, uSize);
        }
        return false;
    }
    if (uSize > 0) {
        std::memcpy(pOut, m_pReadBuffer + m_iPosition, uSize);
    }
    m_iPosition += static_cast<std::int32_t>(uSize);
    return true;
}

// Hands out a pointer into the load buffer without copying. It promises no alignment and lasts
// only as long as that buffer. Null means failure, never a size of 0.
const std::uint8_t* TsgStream::ReadInPlace(std::size_t uSize)
{
    if (m_bError || m_pReadBuffer == nullptr || uSize > static_cast<std::size_t>(GetBytesLeft())) {
        m_bError = true;
        return nullptr;
    }
    const std::uint8_t* p = m_pReadBuffer + m_iPosition;
    m_iPosition += static_cast<std::int32_t>(uSize);
    return p;
}

std::uint8_t TsgStream::ReadU8()
{
    std::uint8_t uValue = 0;
    ReadBytes(&uValue, 1);
    return uValue;
}

std::uint16_t TsgStream::ReadU16()
{
    std::uint8_t au[2] = {0, 0};
    if (!ReadBytes(au, 2)) {
        return 0;
    }
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(au[0] | (au[1] << 8));
}

bool TsgStream::ReadBool() { return ReadU8() != 0; }

std::int32_t TsgStream::ReadI32()
{
    std::int32_t iValue = 0;
    ReadBytes(&iValue, 4);
    return iValue;
}

std::uint32_t TsgStream::ReadU32()
{
    std::uint32_t uValue = 0;
    ReadBytes(&uValue, 4);
    return uValue;
}

float TsgStream::ReadF32()
{
    float fValue = 0.0f;
    ReadBytes(&fValue, 4);
    return fValue;
}

std::int32_t TsgStream::ReadCount(std::size_t uElementSize)
{
    const std::int32_t iCount = ReadI32();
    if (m_bError) {
        return 0;
    }
    // Worked out in 64 bits, since a count of 0x40000000 with 12-byte elements would wrap to 0 in
    // 32 bits and pass. An element size of 0 is taken as 1, so the count is still bounded by the
    // bytes left.
    const std::uint64_t uNeeded = static_cast<std::uint64_t>(iCount < 0 ? 0 : iCount) *
                                  static_cast<std::uint64_t>(uElementSize == 0 ? 1 : uElementSize);
    if (iCount < 0 || uNeeded > static_cast<std::uint64_t>(GetBytesLeft())) {
        m_bError = true;
        return 0;
    }
    return iCount;
}

// False means a read error. A stored length of 0 or less is a success with sOut left null, so
// callers must test both.
bool TsgStream::ReadString(std::unique_ptr<char[]>& sOut)
{
    sOut.reset();
    const std::int32_t iLength = ReadI32();
    if (m_bError) {
        return false;
    }
    if (iLength < 1) {
        return true;
    }
    // Tested before allocating, so a damaged length cannot ask for a huge block.
    if (iLength > GetBytesLeft()) {
        m_bError = true;
        return false;
    }
    auto sText = std::make_unique<char[]>(static_cast<std::size_t>(iLength) + 1);
    ReadBytes(sText.get(), static_cast<std::size_t>(iLength));
    sText[static_cast<std::size_t>(iLength)] = '\0';
    sOut = std::move(sText);
    return true;
}

std::string TsgStream::RewriteLegacyName(const char* sName)
{
    std::string sResult = sName == nullptr ? std::string() : std::string(sName);
    // The prefix goes first so that the two whole-name cases below match either spelling:
    // ZaqSmartVector3DataContainer becomes TsgSmartVector3DataContainer and then
    // TsgSmartVector3fDataContainer.
    if (sResult.size() >= 3 && sResult.compare(0, 3, "Zaq") == 0) {
        sResult.replace(0, 3, "Tsg");
    }
    if (sResult == "TsgSmartVector3DataContainer") {
        sResult = "TsgSmartVector3fDataContainer";
    } else if (sResult == "TsgSmartVector2DataContainer") {
        sResult = "TsgSmartVector2fDataContainer";
    }
    return sResult;
}

// ----------------------------------------------------------------- saving

bool TsgStream::SaveToBuffer(std::vector<std::uint8_t>& aOut)
{
    // Empties the output first and fills it only on success, so a failed save never leaves partial
    // bytes there.
    aOut.clear();
    ClearRegistration();
    RegisterTopLevel();

    std::uint64_t uSize = static_cast<std::uint64_t>(TOP_LEVEL_MARKER_SIZE) * m_aTopLevel.size();
    for (const TsgObject* pObject : m_aRegistration) {
        uSize += pObject->GetStreamedSize();
    }
    if (uSize > static_cast<std::uint64_t>(INT32_MAX)) {
        ClearRegistration();
        return false;
    }
    std::vector<std::uint8_t> aBuffer(static_cast<std::size_t>(uSize));
    m_pWriteBuffer = aBuffer.data();
    m_iBufferSize = static_cast<std::int32_t>(uSize);
    m_iPosition = 0;
    m_bError = false;

    for (const TsgObject* pObject : m_aRegistration) {
        if (m_aTopLevelSet.count(pObject) != 0) {
            WriteString(TOP_LEVEL_MARKER);
        }
        pObject->Save(*this);
    }
    // A class whose streamed size is not what it writes makes the save fail
    // rather than hand out a buffer with a gap or a cut record.
    const bool bSaved = !m_bError && m_iPosition == m_iBufferSize;
    // Without a write buffer WriteBytes fails, so a stray write after the save cannot reach this
    // memory.
    m_pWriteBuffer = nullptr;
    m_iBufferSize = 0;
    m_iPosition = 0;
    m_bError = false;
    ClearRegistration();
    if (!bSaved) {
        return false;
    }
    aOut.swap(aBuffer);
    return true;
}

bool TsgStream::SaveToFile(const char* sFileName)
{
    if (sFileName == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> aData;
    // The whole buffer is built before the file is opened, since opening with "wb" empties an
    // existing file: a failed save leaves that file as it was.
    if (!SaveToBuffer(aData)) {
        return false;
    }
    std::FILE* pFile = std::fopen(sFileName, "wb");
    if (pFile == nullptr) {
        return false;
    }
    bool bWritten = std::fwrite(HEADER, 1, HEADER_SIZE, pFile) == static_cast<std::size_t>(HEADER_SIZE);
    if (bWritten && !aData.empty()) {
        bWritten = std::fwrite(aData.data(), 1, aData.size(), pFile) == aData.size();
    }
    // Closing flushes buffered bytes, so a full disk may show up only here; the file is closed
    // even when a write failed.
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed;
}

bool TsgStream::WriteBytes(const void* pData, std::size_t uSize)
{
    if (m_bError || m_pWriteBuffer == nullptr || uSize > static_cast<std::size_t>(m_iBufferSize - m_iPosition)) {
        m_bError = true;
        return false;
    }
    if (uSize > 0) {
        std::memcpy(m_pWriteBuffer + m_iPosition, pData, uSize);
    }
    m_iPosition += static_cast<std::int32_t>(uSize);
    return true;
}

void TsgStream::WriteI32(std::int32_t iValue) { WriteBytes(&iValue, 4); }
void TsgStream::WriteU32(std::uint32_t uValue) { WriteBytes(&uValue, 4); }

void TsgStream::WriteU16(std::uint16_t uValue)
{
    const std::uint8_t au[2] = {static_cast<std::uint8_t>(uValue & 0xFF), static_cast<std::uint8_t>(uValue >> 8)};
    WriteBytes(au, 2);
}
void TsgStream::WriteF32(float fValue) { WriteBytes(&fValue, 4); }

// Writes a 4-byte length and the text without its terminator: "abc" takes 7 bytes. Null and empty
// text are stored alike and both read back as null. GetStringSize must follow any change here.
void TsgStream::WriteString(const char* sText)
{
    const std::size_t uLength = sText == nullptr ? 0 : std::strlen(sText);
    if (uLength > static_cast<std::size_t>(INT32_MAX)) {
        m_bError = true;
        return;
    }
    WriteI32(static_cast<std::int32_t>(uLength));
    WriteBytes(sText, uLength);
}

std::size_t TsgStream::GetStringSize(const char* sText) { return 4 + (sText == nullptr ? 0 : std::strlen(sText)); }

std::uint32_t TsgStream::GetSavedAddress(const TsgObject* pObject) const
{
    if (pObject == nullptr) {
        return 0;
    }
    auto it = m_aRegistered.find(pObject);
    // An unregistered object is saved as 0, which FindInMap reads back as no object. Registration
    // must be finished before records are written, or links to later objects would be lost.
    return it == m_aRegistered.end() ? 0 : it->second;
}

void TsgStream::Collect(TsgObject* pObject)
{
    if (pObject == nullptr) {
        return;
    }
    // A call made from within CollectForSave only queues its object for the outer walk, so depth
    // in the graph does not become depth on the call stack.
    if (m_bCollecting) {
        m_aCollectQueued.push_back(pObject);
        return;
    }
    // However the walk ends: a collect that throws (out of memory) must not
    // leave the next walk only queueing, nor a registration half made.
    struct WalkEnd {
        TsgStream& m_kStream;
        bool m_bWhole = false;
        ~WalkEnd()
        {
            m_kStream.m_bCollecting = false;
            m_kStream.m_aCollectQueued.clear();
            if (!m_bWhole) {
                m_kStream.ClearRegistration();
            }
        }
    } end{*this};
    m_bCollecting = true;
    m_aCollectQueued.clear();
    std::vector<TsgObject*> aPending{pObject};
    while (!aPending.empty()) {
        TsgObject* pNext = aPending.back();
        aPending.pop_back();
        // An object linked from several places can be pending more than once. The walk relies on
        // CollectForSave registering what it visits; otherwise a loop of links would never end.
        if (IsRegistered(pNext)) {
            continue;
        }
        pNext->CollectForSave(*this);
        // First reference on top: the order of a recursive depth-first walk.
        aPending.insert(aPending.end(), m_aCollectQueued.rbegin(), m_aCollectQueued.rend());
        m_aCollectQueued.clear();
    }
    end.m_bWhole = true;
}

bool TsgStream::RegisterObject(TsgObject* pObject)
{
    if (pObject == nullptr) {
        return false;
    }
    // Saved addresses are registration positions + 1: unique in the stream
    // and never 0, whatever the width of a real address.
    const auto uAddress = static_cast<std::uint32_t>(m_aRegistration.size() + 1);
    // The map decides whether the object is new; a repeat answers false and keeps its first
    // address. The list grows only after that, so address n is always at index n - 1.
    if (!m_aRegistered.emplace(pObject, uAddress).second) {
        return false;
    }
    m_aRegistration.push_back(pObject);
    return true;
}

bool TsgStream::IsRegistered(const TsgObject* pObject) const { return m_aRegistered.count(pObject) != 0; }

void TsgStream::PrepareGeometry()
{
    // Covers what is registered at the time of the call; SaveToBuffer clears the registration as
    // it ends, so straight after a save there is nothing to visit.
    for (TsgObject* pObject : m_aRegistration) {
        pObject->PrepareBufferUsage();
    }
}
