// Fuzz target: loads arbitrary bytes as a scene stream of geometry (meshes,
// polylines, point sets, particles, screen polygons and their containers),
// prepares it as a scene load does and runs one frame's passes and a pick
// over every top-level geometry, then the operations that read the arrays.
// Aborts when a failed load leaves objects alive, when a loaded stream does
// not save back to the same bytes, or when any of this throws; the
// sanitizers catch the rest.
//
// The first byte picks the mode: odd loads the rest as it is; even reads the
// rest as a list of records to build (class, top-level flag, addresses and
// field words), so the walk gets past the class names to the fields and links.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define TSG_FUZZ_HAS_LSAN 1
#endif
#endif

#include "engine/core/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polyline.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

[[noreturn]] void fail(const char* sWhat)
{
    std::fprintf(stderr, "fuzz_tsg_geometry_stream: %s\n", sWhat);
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

// The geometry classes and their containers, so that most records built are
// of the kinds under test.
const char* const CLASSES[] = {"TsgTriMesh",
                               "TsgPolyline",
                               "TsgPolypoint",
                               "TsgParticles",
                               "TsgScreenPolygon",
                               "TsgSmartIntDataContainer",
                               "TsgSmartVector2fDataContainer",
                               "TsgSmartVector3fDataContainer",
                               "TsgSmartColorRGBDataContainer"};

std::vector<std::uint8_t> buildRecords(Input& input)
{
    StreamBytes bytes;
    while (!input.Empty()) {
        const std::uint8_t uClass = input.Byte();
        const std::uint8_t uBits = input.Byte();
        if (uBits & 1) {
            bytes.TopLevel();
        }
        bytes.Object(CLASSES[uClass % std::size(CLASSES)], 1 + (uBits >> 1 & 7), (uBits & 16) ? "n" : "",
                     input.Byte(), 0, uBits >> 6);
        // Field words: a byte with its high bit set stands for a small
        // address (a likely link) or count, any other byte for itself spread
        // over four bytes; a geometry record takes some 50 words.
        const int iWords = input.Byte() % 72;
        for (int i = 0; i < iWords; ++i) {
            const std::uint8_t uWord = input.Byte();
            bytes.U32((uWord & 0x80) ? (uWord & 7u) : uWord * 0x01010101u);
        }
    }
    return bytes.bytes();
}

void exercise(TsgStream& stream)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetAxes({-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    stream.RegisterTopLevel();
    stream.PrepareGeometry();
    stream.Prepare();
    stream.ClearRegistration();
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        pObject->BuildStringTree(true);
        pObject->GetHeapSize();
        if (auto* pPolygon = TsgObject::CastTo<TsgScreenPolygon>(pObject)) {
            renderer.DrawScreenPolygonMesh(pPolygon);
        }
        auto* pGeometry = TsgObject::CastTo<TsgGeometry>(pObject);
        if (pGeometry == nullptr) {
            continue;
        }
        TsgSpatial::PropagateRenderState(nullptr, pGeometry);
        pGeometry->UpdateWorldTransform(0.5f);
        pGeometry->RefreshWorldBound();
        TsgSpatial::DrawIfVisible(&renderer, pGeometry);
        TsgSpatial::PickArray aResults;
        pGeometry->Pick({0.25f, 0.25f, -10}, {0, 0, 1}, aResults);
        pGeometry->RefreshModelBound();
        if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pGeometry)) {
            pMesh->RecomputeModelNormals();
            for (std::int32_t t = 0; t < pMesh->GetTriangleQuantity() && t < 64; ++t) {
                TsgVector3f a, b, c;
                pMesh->GetTriangle(t, a, b, c);
            }
        }
        if (auto* pParticles = TsgObject::CastTo<TsgParticles>(pGeometry)) {
            pParticles->CopyNormalsToQuads();
            pParticles->CopyColorsToQuads();
        }
        if (auto* pLine = TsgObject::CastTo<TsgPolyline>(pGeometry)) {
            // Lines without normals for every vertex are told to the caller.
            try {
                pLine->RecomputeModelNormals();
            } catch (const std::out_of_range&) {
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
                fail("a loaded stream does not save");
            }
            try {
                exercise(stream);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "fuzz_tsg_geometry_stream: %s\n", e.what());
                fail("a loaded geometry threw");
            }
            TsgStream again;
            if (!again.LoadFromBuffer(0, static_cast<std::int32_t>(aFirst.size()), aFirst.data())) {
                fail("a saved stream does not load");
            }
            if (again.GetObjectCount() > 0 && !again.SaveToBuffer(aSecond)) {
                fail("a reloaded stream does not save");
            }
            if (aFirst != aSecond) {
                fail("saving a reloaded stream gives other bytes");
            }
        }
    }
    if (!bLoaded && TsgObject::GetLiveCount() != iLive) {
        fail("a failed load left objects alive");
    }
    return 0;
}
