// The shared frame of the scene-stream fuzz targets. The first byte of an
// input picks the mode: odd loads the rest as it is; even reads the rest as a
// list of records to build (class, top-level flag, addresses and field
// words), so the walk gets past the class names to the fields and links.
// Every input is then loaded once more as the scene importer loads it: only
// top-level object 0 is kept, and only when it is of the importer's root
// class, with the scene the load made taken over from the stream; the
// stream is destroyed, and the kept root is registered, prepared, played and
// saved on its own before root and scene are released.
// A target aborts when any load leaves engine objects alive once its scene
// is released, when a loaded scene does not save, or when a save (of the
// whole load, or of the importer's root once played) does not load back and
// save the same bytes again; the sanitizers catch every read outside the
// data, every use of a freed object and every leak.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_version.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/core/tsg_stream_round_trip.h"

namespace stream_fuzz {

struct Target {
    const char* m_sName;
    // Names beyond the factory's, for the legacy-name paths.
    std::vector<std::string> m_aExtraClasses;
    // Field words per built record are drawn below this.
    int m_iWordRange;
    // Walks a loaded scene the ways the player does.
    void (*m_pExercise)(TsgStream& stream);
    // Whether the walk runs before the first save (it may prepare what is
    // saved) or after it (it may move what a save would write).
    bool m_bExerciseBeforeSave;
    // Plays the root the importer kept, the way a frame does; may be none.
    void (*m_pPlayRoot)(TsgObject* pRoot);
    // The class the importer takes a root of (a node); none where the
    // target's classes hold no such root, so the importer keeps nothing.
    const TsgTypeRecord* m_pRootRecord;
};

[[noreturn]] inline void fail(const Target& target, const char* sWhat)
{
    std::fprintf(stderr, "%s: %s\n", target.m_sName, sWhat);
    std::abort();
}

class Input {
public:
    Input(const std::uint8_t* pData, std::size_t uSize) : m_pData(pData), m_uSize(uSize) {}
    bool Empty() const { return m_uPosition >= m_uSize; }
    std::uint8_t Byte() { return Empty() ? 0 : m_pData[m_uPosition++]; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_uSize;
    std::size_t m_uPosition = 0;
};

inline std::vector<std::uint8_t> buildRecords(const Target& target, Input& input)
{
    std::vector<std::string> aClasses;
    for (const auto& entry : streamFactoryMap()) {
        aClasses.push_back(entry.first);
    }
    aClasses.insert(aClasses.end(), target.m_aExtraClasses.begin(), target.m_aExtraClasses.end());
    StreamBytes bytes;
    while (!input.Empty()) {
        const std::uint8_t uClass = input.Byte();
        const std::uint8_t uBits = input.Byte();
        if (uBits & 1) {
            bytes.TopLevel();
        }
        bytes.Object(aClasses[uClass % aClasses.size()], 1 + (uBits >> 1 & 7), (uBits & 16) ? "n" : "",
                     input.Byte(), (uBits & 32) ? 1 + (input.Byte() & 7) : 0, uBits >> 6);
        // Field words: a byte with its high bit set stands for a small
        // address (a likely link) or count, any other byte for itself
        // spread over four bytes.
        const int iWords = input.Byte() % target.m_iWordRange;
        for (int i = 0; i < iWords; ++i) {
            const std::uint8_t uWord = input.Byte();
            bytes.U32((uWord & 0x80) ? (uWord & 7u) + 1u : uWord * 0x01010101u);
        }
    }
    return bytes.bytes();
}

// The stream an input stands for: the first byte picks the mode.
inline std::vector<std::uint8_t> streamOf(const Target& target, const std::uint8_t* pData, std::size_t uSize)
{
    std::vector<std::uint8_t> aStream;
    if (uSize == 0) {
        return aStream;
    }
    Input input(pData + 1, uSize - 1);
    if (pData[0] & 1) {
        aStream.assign(pData + 1, pData + uSize);
        TsgStreamVersion::FromHeader(aStream.data(), aStream.size());
    } else {
        aStream = buildRecords(target, input);
    }
    return aStream;
}

inline int run(const Target& target, const std::uint8_t* pData, std::size_t uSize)
{
    if (uSize == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> aStream = streamOf(target, pData, uSize);
    // Its own copy, so a read past the end is caught by the sanitizer.
    std::unique_ptr<std::uint8_t[]> pCopy(new std::uint8_t[aStream.size() + 1]);
    std::copy(aStream.begin(), aStream.end(), pCopy.get());

    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream stream;
        const bool bLoaded =
            stream.LoadFromBuffer(0, static_cast<std::int32_t>(aStream.size()), pCopy.get());
        if (bLoaded) {
            std::vector<std::uint8_t> aFirst;
            if (target.m_bExerciseBeforeSave) {
                target.m_pExercise(stream);
            }
            if (stream.GetObjectCount() > 0 && !stream.SaveToBuffer(aFirst)) {
                fail(target, "a loaded scene does not save");
            }
            if (!target.m_bExerciseBeforeSave) {
                target.m_pExercise(stream);
            }
            if (const char* sFault = reloadFault(aFirst)) {
                fail(target, sFault);
            }
        }
    }
    if (TsgObject::GetLiveCount() != iLive) {
        fail(target, "a load left objects alive after its scene was released");
    }
    {
        TsgSmartPointer<TsgObject> spRoot;
        TsgLoadedScene aScene;
        if (target.m_pRootRecord != nullptr) {
            TsgStream loader;
            loader.LoadFromBuffer(0, static_cast<std::int32_t>(aStream.size()), pCopy.get());
            spRoot = TsgObject::CastTo(loader.GetObjectAt(0), target.m_pRootRecord);
            if (spRoot) {
                aScene = loader.TakeLoaded();
            }
        }
        if (spRoot) {
            TsgStream stream;
            stream.Insert(spRoot.Get());
            stream.RegisterTopLevel();
            stream.Prepare();
            stream.ClearRegistration();
            if (target.m_pPlayRoot != nullptr) {
                target.m_pPlayRoot(spRoot.Get());
            }
            // What the importer's save writes of it.
            std::vector<std::uint8_t> aSaved;
            if (stream.SaveToBuffer(aSaved)) {
                if (const char* sFault = reloadFault(aSaved)) {
                    fail(target, sFault);
                }
            }
        }
        spRoot.Reset();
        aScene.clear();
    }
    if (TsgObject::GetLiveCount() != iLive) {
        fail(target, "a root kept from a load left objects alive after its release");
    }
    return 0;
}

}  // namespace stream_fuzz
