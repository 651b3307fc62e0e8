#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

// The owned keys of an engine key track in time order, with what every kind
// of track does with them the same way: bookkeeping, the search by time, the
// out-of-range loops, and the settings-and-keys layout of both stored forms.
// The track keeps the kind-specific steps: making, evaluating and preparing
// its keys.
//
// Beside the key pointers the list keeps a copy of each key's time and of
// the Record the track's evaluation reads (made from the key), so that a
// lookup never goes through a key object. Sort() and Refresh() copy them
// again. A key changed through its own members since, or a key appended,
// marks the copy stale, and until the next copy every answer comes from
// the keys themselves.
template <class Key, class Record>
class TsgKeyList {
public:
    static constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
    static constexpr std::uint32_t CHUNK_KEYS = 0x2000;

    TsgKeyList() = default;
    ~TsgKeyList()
    {
        for (Key* pKey : m_apKeys) {
            delete pKey;
        }
    }
    TsgKeyList(const TsgKeyList&) = delete;
    TsgKeyList& operator=(const TsgKeyList&) = delete;

    int Count() const { return static_cast<int>(m_apKeys.size()); }
    bool Empty() const { return m_apKeys.empty(); }
    Key& operator[](int i) const { return *m_apKeys[static_cast<std::size_t>(i)]; }
    const std::vector<Key*>& Keys() const { return m_apKeys; }

    Key* Get(int iIndex) const
    {
        return iIndex >= 0 && iIndex < Count() ? m_apKeys[static_cast<std::size_t>(iIndex)] : nullptr;
    }
    // Hands the key to the caller.
    Key* Remove(int iIndex)
    {
        Key* pKey = Get(iIndex);
        if (pKey != nullptr) {
            pKey->m_pStale = nullptr;
            m_apKeys.erase(m_apKeys.begin() + iIndex);
            if (!m_bStale) {
                m_aiTimes.erase(m_aiTimes.begin() + iIndex);
                m_aRecords.erase(m_aRecords.begin() + iIndex);
            }
        }
        return pKey;
    }
    // Takes the key over, at the end.
    Key* Append(Key* pKey)
    {
        pKey->m_pStale = &m_bStale;
        m_bStale = true;
        m_apKeys.push_back(pKey);
        return pKey;
    }
    void Reserve(std::size_t uMore) { m_apKeys.reserve(m_apKeys.size() + uMore); }

    std::int32_t FirstTime() const { return m_apKeys.empty() ? 0 : Time(0); }
    std::int32_t LastTime() const { return m_apKeys.empty() ? 0 : Time(Count() - 1); }
    // Key i's time and record, from the copy while it is in step.
    std::int32_t Time(int i) const
    {
        const auto u = static_cast<std::size_t>(i);
        return m_bStale ? m_apKeys[u]->GetTime() : m_aiTimes[u];
    }
    Record RecordOf(int i) const
    {
        const auto u = static_cast<std::size_t>(i);
        return m_bStale ? Record(*m_apKeys[u]) : m_aRecords[u];
    }

    void Sort()
    {
        std::stable_sort(m_apKeys.begin(), m_apKeys.end(),
                         [](const Key* a, const Key* b) { return a->GetTime() < b->GetTime(); });
        Refresh();
    }
    // Copies the key times and records again, after the keys changed.
    void Refresh()
    {
        m_aiTimes.resize(m_apKeys.size());
        m_aRecords.clear();
        m_aRecords.reserve(m_apKeys.size());
        for (std::size_t i = 0; i < m_apKeys.size(); ++i) {
            m_aiTimes[i] = m_apKeys[i]->GetTime();
            m_aRecords.emplace_back(*m_apKeys[i]);
        }
        m_bStale = false;
    }

    // The first key not earlier than iTime, among keys [iFrom, Count()).
    int Lower(std::int64_t iTime, int iFrom = 0) const
    {
        return Search(iTime, iFrom, [](std::int64_t t, std::int32_t iKey) { return iKey < t; });
    }
    // The first key later than iTime, among keys [iFrom, Count()).
    int Upper(std::int64_t iTime, int iFrom = 0) const
    {
        return Search(iTime, iFrom, [](std::int64_t t, std::int32_t iKey) { return !(t < iKey); });
    }

    // Out-of-range types: these two repeat the keys.
    static constexpr std::int32_t ORT_LOOP = 2;
    static constexpr std::int32_t ORT_LOOP_JOINED = 3;
    static bool Loops(std::int32_t iOrt) { return iOrt == ORT_LOOP || iOrt == ORT_LOOP_JOINED; }
    // For two keys or more: the end key to hold when rTime lies outside the
    // keys and its type does not loop, else -1 with rTime moved into the key
    // span when it loops there.
    int OutOfRange(std::int64_t& rTime, std::int32_t iOrtBefore, std::int32_t iOrtAfter) const
    {
        const std::int64_t iFirst = FirstTime();
        const std::int64_t iLast = LastTime();
        if (rTime < iFirst) {
            if (!Loops(iOrtBefore) || iLast <= iFirst) {
                return 0;
            }
            rTime = iLast + (rTime - iFirst) % (iLast - iFirst);
        } else if (rTime >= iLast) {
            if (!Loops(iOrtAfter) || iLast <= iFirst) {
                return Count() - 1;
            }
            rTime = iFirst + (rTime - iFirst) % (iLast - iFirst);
        }
        return -1;
    }

    // The settings chunk (key type and out-of-range types) and the keys chunk
    // (a count, then each key through saveKey).
    template <typename SaveKey>
    int SaveChunks(ChunkWriterI* pWriter, const std::int32_t aiSettings[3], SaveKey&& saveKey) const
    {
        int iResult = CHUNK_OK;
        auto note = [&iResult](int i) {
            if (iResult == CHUNK_OK) {
                iResult = i;
            }
        };
        const std::uint8_t aSettings[3] = {static_cast<std::uint8_t>(aiSettings[0]),
                                           static_cast<std::uint8_t>(aiSettings[1]),
                                           static_cast<std::uint8_t>(aiSettings[2])};
        pWriter->begin_chunk(CHUNK_SETTINGS, 1);
        note(pWriter->write(aSettings, 3));
        pWriter->end_chunk();
        pWriter->begin_chunk(CHUNK_KEYS, 1);
        const std::uint32_t uCount = static_cast<std::uint32_t>(m_apKeys.size());
        const std::uint8_t aCount[4] = {static_cast<std::uint8_t>(uCount), static_cast<std::uint8_t>(uCount >> 8),
                                        static_cast<std::uint8_t>(uCount >> 16),
                                        static_cast<std::uint8_t>(uCount >> 24)};
        note(pWriter->write(aCount, 4));
        for (const Key* pKey : m_apKeys) {
            note(saveKey(*pKey));
        }
        pWriter->end_chunk();
        return iResult;
    }
    // Reads what SaveChunks writes, appending the keys: aiSettings takes the
    // settings read; mayLoad(count) is asked, after the settings before it,
    // whether `count` keys may be read (else the load fails); each key is
    // made by makeKey() and read by readKey(key, reader), which gives the
    // reader's code. The keys are sorted at the end.
    template <typename MayLoad, typename MakeKey, typename ReadKey>
    int LoadChunks(ChunkFileReaderC* pReader, std::int32_t aiSettings[3], MayLoad&& mayLoad, MakeKey&& makeKey,
                   ReadKey&& readKey)
    {
        int iOpen = pReader->open_chunk();
        while (iOpen == CHUNK_OK) {
            int iRead = CHUNK_OK;
            const std::uint32_t uId = pReader->get_chunk_id();
            if (pReader->get_chunk_version() == 1 && uId == CHUNK_SETTINGS) {
                std::uint8_t aSettings[3] = {};
                iRead = pReader->read(aSettings, 3);
                if (iRead == CHUNK_OK) {
                    for (int i = 0; i < 3; ++i) {
                        aiSettings[i] = aSettings[i];
                    }
                }
            } else if (pReader->get_chunk_version() == 1 && uId == CHUNK_KEYS) {
                std::uint8_t aCount[4] = {};
                iRead = pReader->read(aCount, 4);
                const std::uint32_t uCount = static_cast<std::uint32_t>(aCount[0]) |
                                             (static_cast<std::uint32_t>(aCount[1]) << 8) |
                                             (static_cast<std::uint32_t>(aCount[2]) << 16) |
                                             (static_cast<std::uint32_t>(aCount[3]) << 24);
                if (iRead == CHUNK_OK && uCount != 0 && !mayLoad(uCount)) {
                    iRead = CHUNK_ERROR;
                }
                // One key at a time: a count beyond the chunk stops at the
                // first short read and allocates nothing ahead.
                for (std::uint32_t i = 0; iRead == CHUNK_OK && i < uCount; ++i) {
                    Key* pKey = makeKey();
                    iRead = readKey(*pKey, pReader);
                    if (iRead == CHUNK_OK) {
                        Append(pKey);
                    } else {
                        delete pKey;
                    }
                }
            }
            if (iRead != CHUNK_OK && iRead != CHUNK_END) {
                return iRead;
            }
            const int iClose = pReader->close_chunk();
            if (iClose != CHUNK_OK && iClose != CHUNK_END) {
                return iClose;
            }
            iOpen = pReader->open_chunk();
        }
        if (iOpen != CHUNK_END) {
            return iOpen;
        }
        Sort();
        return CHUNK_OK;
    }

    // The scene-stream form: the settings, the key count, each key.
    template <typename SaveKey>
    void Save(TsgStream& stream, const std::int32_t aiSettings[3], SaveKey&& saveKey) const
    {
        for (int i = 0; i < 3; ++i) {
            stream.WriteU8(static_cast<std::uint8_t>(aiSettings[i]));
        }
        stream.WriteI32(Count());
        for (const Key* pKey : m_apKeys) {
            saveKey(*pKey);
        }
    }
    static void LoadSettings(TsgStream& stream, std::int32_t aiSettings[3])
    {
        for (int i = 0; i < 3; ++i) {
            aiSettings[i] = stream.ReadU8();
        }
    }
    // iCount keys, each made by makeKey() and read by readKey(key), which
    // says whether it could; false at the first that could not. Sorted.
    template <typename MakeKey, typename ReadKey>
    bool LoadKeys(std::int32_t iCount, MakeKey&& makeKey, ReadKey&& readKey)
    {
        Reserve(static_cast<std::size_t>(iCount));
        for (std::int32_t i = 0; i < iCount; ++i) {
            Key* pKey = makeKey();
            if (!readKey(*pKey)) {
                delete pKey;
                return false;
            }
            Append(pKey);
        }
        Sort();
        return true;
    }

private:
    // A binary search over the copied times, or over the keys while the
    // copy is stale.
    template <typename Before>
    int Search(std::int64_t iTime, int iFrom, Before&& before) const
    {
        const int n = Count();
        iFrom = std::clamp(iFrom, 0, n);
        // The first index whose key is not "before" iTime.
        auto over = [&](auto begin, auto time) {
            int lo = iFrom;
            int len = n - iFrom;
            while (len > 0) {
                const int half = len / 2;
                if (before(iTime, time(begin[lo + half]))) {
                    lo += half + 1;
                    len -= half + 1;
                } else {
                    len = half;
                }
            }
            return lo;
        };
        if (!m_bStale) {
            return over(m_aiTimes.data(), [](std::int32_t t) { return t; });
        }
        return over(m_apKeys.data(), [](const Key* pKey) { return pKey->GetTime(); });
    }

    std::vector<Key*> m_apKeys;
    std::vector<std::int32_t> m_aiTimes;
    std::vector<Record> m_aRecords;
    // Raised by the keys (see TsgTrackedKey); the list is neither copied
    // nor moved, so their pointer to it holds.
    bool m_bStale = false;
};
