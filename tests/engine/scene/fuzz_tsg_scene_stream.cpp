// Fuzz target: loads arbitrary bytes as a scene stream of hierarchy
// classes (nodes, special nodes, cameras, lights, render states, effects)
// and runs one frame's passes over every top-level spatial: propagation,
// controller passes, world update and its decomposition, bounds, draw and
// pick. Aborts when a failed load leaves objects alive or a loaded scene
// does not save back to the same bytes; the sanitizers catch the rest.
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

#include "engine/core/tsg_ambient_light.h"
#include "engine/core/tsg_camera.h"
#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_point_light.h"
#include "engine/core/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

[[noreturn]] void fail(const char* sWhat)
{
    std::fprintf(stderr, "fuzz_tsg_scene_stream: %s\n", sWhat);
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
        const int iWords = input.Byte() % 48;
        for (int i = 0; i < iWords; ++i) {
            const std::uint8_t uWord = input.Byte();
            bytes.U32((uWord & 0x80) ? (uWord & 7u) + 1u : uWord * 0x01010101u);
        }
    }
    return bytes.bytes();
}

// Slots reachable from the spatial, counting a shared child once per slot,
// up to the limit. Children shared between slots multiply a pass's work,
// so the passes only run on scenes of a bounded size.
int visitCount(TsgSpatial* pSpatial, int iLimit)
{
    std::vector<TsgSpatial*> aOpen{pSpatial};
    int iCount = 0;
    while (!aOpen.empty() && iCount < iLimit) {
        TsgSpatial* p = aOpen.back();
        aOpen.pop_back();
        ++iCount;
        if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
            for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
                if (TsgSmartPointer<TsgSpatial> spChild = pNode->GetChild(i)) {
                    aOpen.push_back(spChild.Get());
                }
            }
        }
    }
    return iCount;
}

void exercise(TsgStream& stream)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    stream.BindToHost(nullptr);
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        pObject->BuildStringTree(true);
        if (auto* pCamera = TsgObject::CastTo<TsgCamera>(pObject)) {
            pCamera->Update(0.25f);
            TsgVector3f vOrigin, vDirection;
            pCamera->GetPickRay(3, 4, 16, 9, vOrigin, vDirection);
            renderer.m_pCamera = pCamera;
        }
        if (auto* pLight = TsgObject::CastTo<TsgLight>(pObject)) {
            pLight->UpdateControllers(0.25f);
        }
        auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject);
        if (pSpatial == nullptr || visitCount(pSpatial, 4000) >= 4000) {
            continue;
        }
        sceneLog().clear();
        TsgSpatial::PropagateRenderState(nullptr, pSpatial);
        pSpatial->UpdatePreprocessControllers(0.5f);
        pSpatial->UpdateWorldTransform(0.5f);
        pSpatial->DecomposeWorldMatrix();
        pSpatial->RefreshWorldBound();
        TsgSpatial::UpdateAncestorBounds(pSpatial);
        pSpatial->UpdatePostprocessControllers(0.5f);
        TsgSpatial::DrawIfVisible(&renderer, pSpatial);
        TsgSpatial::PickArray aResults;
        pSpatial->Pick({0, 0, -10}, {0, 0, 1}, aResults);
        pSpatial->GetHeapSize();
    }
    sceneLog().clear();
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
    } else {
        aStream = buildRecords(input);
    }
    // Its own copy, so a read past the end is caught by the sanitizer.
    std::unique_ptr<std::uint8_t[]> pCopy(new std::uint8_t[aStream.size() + 1]);
    std::copy(aStream.begin(), aStream.end(), pCopy.get());

    const int iLive = TsgObject::GetLiveCount();
    bool bLoaded = false;
    {
#ifdef TSG_FUZZ_HAS_LSAN
        // Records that nothing references are left to their fate by design;
        // object leaks of failed loads are caught by the count below.
        __lsan::ScopedDisabler noLeakCheck;
#endif
        TsgStream stream;
        bLoaded = stream.LoadFromBuffer(0, static_cast<std::int32_t>(aStream.size()), pCopy.get());
        if (bLoaded) {
            std::vector<std::uint8_t> aFirst;
            std::vector<std::uint8_t> aSecond;
            if (stream.GetObjectCount() > 0 && !stream.SaveToBuffer(aFirst)) {
                fail("a loaded scene does not save");
            }
            exercise(stream);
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
