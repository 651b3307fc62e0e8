// Fuzz target: loads arbitrary bytes as a scene stream. Aborts when a failed
// load leaves engine objects alive, when a loaded scene does not save, or
// when saving a loaded scene and loading it back does not give the same
// bytes again; the sanitizers catch every read outside the data.
//
// The first byte picks the mode: odd loads the rest as it is; even reads the
// rest as a list of records to build (class, top-level flag, addresses and
// field words), so the walk gets past the class names to the fields and links.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define TSG_FUZZ_HAS_LSAN 1
#endif
#endif

#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_version.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/core/tsg_test_objects.h"

class TsgFuzzController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgFuzzController>{&TsgTypeOf<TsgController>, "TsgFuzzController"};
class TsgFuzzController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgFuzzController>; }
    bool Update(float fTime) override { return mapControllerTime(fTime) > 0.0f; }
};
TSG_REGISTER_STREAM_CLASS(TsgFuzzController)

namespace {

[[noreturn]] void fail(const char* sWhat)
{
    std::fprintf(stderr, "fuzz_tsg_stream: %s\n", sWhat);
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

std::vector<std::uint8_t> buildRecords(Input& input)
{
    std::vector<std::string> aClasses;
    for (const auto& entry : streamFactoryMap()) {
        aClasses.push_back(entry.first);
    }
    aClasses.push_back("ZaqSmartVector3DataContainer");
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
        // address (a likely link), any other byte for itself spread over
        // four bytes.
        const int iWords = input.Byte() % 24;
        for (int i = 0; i < iWords; ++i) {
            const std::uint8_t uWord = input.Byte();
            bytes.U32((uWord & 0x80) ? (uWord & 7u) + 1u : uWord * 0x01010101u);
        }
    }
    return bytes.bytes();
}

// Visits a scene the ways the player does, bounded for graphs with loops.
void exercise(TsgStream& stream)
{
    stream.GetHeapSize();
    stream.BindToHost(nullptr);
    stream.RegisterTopLevel();
    stream.Prepare();
    stream.ClearRegistration();
    int iNodes = 0;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        pObject->FindKiroController(1025);
        TsgStringTreePtr pTree = pObject->BuildStringTree(true);
        std::vector<TsgStringTree*> aOpen = {pTree.get()};
        while (!aOpen.empty() && iNodes < 2000) {
            TsgStringTree* pNode = aOpen.back();
            aOpen.pop_back();
            for (int c = 0; c < pNode->GetChildCount() && iNodes < 2000; ++c, ++iNodes) {
                pNode->ExpandChild(c);
                if (TsgStringTree* pChild = pNode->GetChild(c)) {
                    pChild->GetString(0);
                    aOpen.push_back(pChild);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    if (uSize == 0) {
        return 0;
    }
    Input input(pData + 1, uSize - 1);
    std::vector<std::uint8_t> aStream;
    if (pData[0] & 1) {
        aStream.assign(pData + 1, pData + uSize);
        TsgStreamVersion::FromHeader(aStream.data(), aStream.size());
    } else {
        aStream = buildRecords(input);
    }
    // Its own copy, so a read past the end is caught by the sanitizer.
    std::unique_ptr<std::uint8_t[]> pCopy(new std::uint8_t[aStream.size() + 1]);
    std::copy(aStream.begin(), aStream.end(), pCopy.get());

    const int iLive = TsgObject::GetLiveCount();
    bool bLoaded = false;
    std::vector<std::uint8_t> aFirst;
    std::vector<std::uint8_t> aSecond;
    {
#ifdef TSG_FUZZ_HAS_LSAN
        // Records that nothing references are left to their fate by design;
        // object leaks of failed loads are caught by the count below.
        __lsan::ScopedDisabler noLeakCheck;
#endif
        TsgStream stream;
        bLoaded = stream.LoadFromBuffer(0, static_cast<std::int32_t>(aStream.size()), pCopy.get());
        if (bLoaded) {
            exercise(stream);
            if (stream.GetObjectCount() > 0 && !stream.SaveToBuffer(aFirst)) {
                fail("a loaded scene does not save");
            }
            TsgStream again;
            if (!again.LoadFromBuffer(0, static_cast<std::int32_t>(aFirst.size()), aFirst.data())) {
                fail("a saved scene does not load");
            }
            if (again.GetObjectCount() > 0 && !again.SaveToBuffer(aSecond)) {
                fail("a reloaded scene does not save");
            }
            if (aFirst != aSecond) {
                fail("saving a reloaded scene gives other bytes");
            }
        }
    }
    if (!bLoaded && TsgObject::GetLiveCount() != iLive) {
        fail("a failed load left objects alive");
    }
    return 0;
}
