// Stream records of every geometry class: sizes match what saves write, and
// hand-made record sets whose counts or containers do not fit fail to load
// (a mesh's arrays that do not fit one another load as they are) without
// reading past the data or leaving objects behind.
#include <gtest/gtest.h>

#include <optional>

#include <array>
#include <span>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_polyline.h"
#include "engine/geometry/tsg_polypoint.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "tests/engine/core/tsg_every_class_check.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/core/tsg_stream_round_trip.h"
#include "tests/engine/geometry/allocation_meter.h"

namespace {

TEST(TsgGeometryStream, StreamedSizeIsWhatSaveWritesForEveryClass)
{
    for (const char* sName : {"TsgPolyline", "TsgPolypoint", "TsgParticles", "TsgScreenPolygon", "TsgTriMesh"}) {
        EXPECT_NE(findStreamFactory(sName), nullptr) << sName;
    }
    EXPECT_GE(checkEveryStreamableClass(), 9);
}

// Builds record sets: containers first, then one top-level object.
class Records {
public:
    Records& Points(std::uint32_t uAddress, int iCount)
    {
        m_bytes.Object("TsgSmartVector3fDataContainer", uAddress).I32(iCount);
        for (int i = 0; i < iCount; ++i) {
            m_bytes.F32(static_cast<float>(i)).F32(1.0f).F32(0.0f);
        }
        return *this;
    }
    Records& Ints(std::uint32_t uAddress, const std::vector<std::int32_t>& aValues)
    {
        m_bytes.Object("TsgSmartIntDataContainer", uAddress).I32(static_cast<std::int32_t>(aValues.size()));
        for (std::int32_t i : aValues) {
            m_bytes.I32(i);
        }
        return *this;
    }
    // The spatial and geometry parts of a top-level geometry; links holds
    // vertices, normals, colours, textures 0 to 3, bump, shaders, constants.
    Records& Geometry(const std::string& sClass, std::int32_t iVertices, std::array<std::uint32_t, 12> aLinks,
                      std::uint32_t uAddress = 100)
    {
        m_bytes.TopLevel().Object(sClass, uAddress);
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
            m_bytes.F32(f);
        }
        m_bytes.U8(1);
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
            m_bytes.F32(f);
        }
        m_bytes.U32(0).I32(0);
        m_bytes.I32(iVertices).F32(0).F32(0).F32(0).F32(1);
        for (std::uint32_t u : aLinks) {
            m_bytes.U32(u);
        }
        return *this;
    }
    StreamBytes& Bytes() { return m_bytes; }

private:
    StreamBytes m_bytes;
};

using Links = std::array<std::uint32_t, 12>;
const Links kPositionsAt1 = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Links kPositions1Normals2 = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Links kNoLinks = {};

std::vector<std::int32_t> asVector(std::span<const std::int32_t> a)
{
    return {a.begin(), a.end()};
}

// The active quantity is the vertex count unless given.
Records polyline(int iVertices, int iPositions, int iNormals, std::optional<int> oActive = {})
{
    Records r;
    r.Points(1, iPositions).Points(2, iNormals);
    r.Geometry("TsgPolyline", iVertices, kPositions1Normals2).Bytes().U8(1).I32(oActive.value_or(iVertices));
    return r;
}

Records polypoint(int iVertices, int iPositions, std::optional<int> oActive = {})
{
    Records r;
    r.Points(1, iPositions);
    r.Geometry("TsgPolypoint", iVertices, iPositions > 0 ? kPositionsAt1 : kNoLinks)
        .Bytes()
        .I32(oActive.value_or(iVertices));
    return r;
}

Records particles(int iVertices, int iCentres, int iSizes, int iActive = 1)
{
    Records r;
    r.Points(1, iCentres);
    r.Geometry("TsgParticles", iVertices, kPositionsAt1).Bytes().I32(iActive).F32(1.0f).U8(0);
    for (int i = 0; i < iSizes; ++i) {
        r.Bytes().F32(1.0f);
    }
    r.Bytes().U8(0).U8(0).U8(0).U8(0);
    return r;
}

// A mesh of iVertices vertices (positions at 1 when iPositions > 0), the
// triangles' indices at 3 and smoothing groups at 4; normals (at 2) and
// colours (at 5) when their counts are given.
Records mesh(int iVertices, int iPositions, int iTriangles, const std::vector<std::int32_t>& aIndices,
             const std::vector<std::int32_t>& aGroups, int iNormals = 0, int iColors = 0)
{
    Records r;
    r.Points(1, iPositions).Ints(3, aIndices).Ints(4, aGroups);
    Links aLinks = iPositions > 0 ? kPositionsAt1 : kNoLinks;
    if (iNormals > 0) {
        r.Points(2, iNormals);
        aLinks[1] = 2;
    }
    if (iColors > 0) {
        r.Bytes().Object("TsgSmartColorRGBDataContainer", 5).I32(iColors);
        for (int i = 0; i < 3 * iColors; ++i) {
            r.Bytes().F32(0.5f);
        }
        aLinks[2] = 5;
    }
    r.Geometry("TsgTriMesh", iVertices, aLinks)
        .Bytes()
        .I32(iTriangles)
        .I32(TsgTriMesh::TRIANGLES)
        .U32(3)
        .U32(4);
    return r;
}

bool loads(Records r, TsgStream& stream)
{
    return stream.LoadFromBuffer(0, r.Bytes().size(), r.Bytes().data());
}

// A record whose address repeats an earlier one's keeps its references
// unresolved; its data is still checked, so a count its missing positions
// cannot serve fails the load instead of saving what no load takes back.
TEST(TsgGeometryStream, ARecordAtATakenAddressIsCheckedWithItsReferencesUnresolved)
{
    for (int iVertices : {0, 2}) {
        SCOPED_TRACE(iVertices);
        Records r;
        r.Ints(100, {});
        r.Points(1, 2);
        r.Geometry("TsgPolypoint", iVertices, kPositionsAt1).Bytes().I32(iVertices);
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream stream;
            ASSERT_EQ(loads(r, stream), iVertices == 0);
            if (iVertices == 0) {
                ASSERT_EQ(stream.GetObjectCount(), 1);
                auto* pPoints = TsgObject::CastTo<TsgPolypoint>(stream.GetObjectAt(0));
                ASSERT_NE(pPoints, nullptr);
                EXPECT_EQ(pPoints->GetVertexContainer(), nullptr);
                std::vector<std::uint8_t> aSaved;
                ASSERT_TRUE(stream.SaveToBuffer(aSaved));
                TsgStream again;
                EXPECT_TRUE(again.LoadFromBuffer(0, static_cast<std::int32_t>(aSaved.size()), aSaved.data()));
            }
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    }
}

TEST(TsgGeometryStream, RecordsThatDoNotFitTheirCountsFailToLoad)
{
    struct Case {
        const char* sWhat;
        Records records;
        bool bLoads;
    };
    const Case aCases[] = {
        {"polyline", polyline(3, 3, 3), true},
        {"polyline positions short", polyline(3, 2, 3), false},
        {"polyline normals short", polyline(3, 3, 1), false},
        {"polyline without positions", polyline(3, 0, 0), false},
        {"polyline negative count", polyline(-2, 0, 0), false},
        {"polypoint", polypoint(2, 2), true},
        {"polypoint count no stream holds", polypoint(0x7fffffff, 0), false},
        {"particles", particles(2, 2, 2), true},
        {"particles sizes past the end", particles(2, 2, 1), false},
        {"particles centres short", particles(3, 2, 3), false},
        {"particles count no stream holds", particles(0x10000000, 2, 2), false},
        {"mesh", mesh(3, 3, 1, {0, 1, 2}, {1}), true},
        // A mesh whose arrays do not fit one another loads as it is; its
        // readers take what the arrays hold.
        {"mesh index beyond the vertices", mesh(3, 3, 1, {0, 1, 3}, {1}), true},
        {"mesh index below 0", mesh(3, 3, 1, {0, -1, 2}, {}), true},
        {"mesh fewer indices than its triangles", mesh(3, 3, 2, {0, 1, 2, 2}, {}), true},
        {"mesh positions short", mesh(4, 3, 1, {0, 1, 2}, {1}), true},
        {"mesh normals short", mesh(3, 3, 1, {0, 1, 2}, {}, 2), true},
        {"mesh colours short", mesh(3, 3, 1, {0, 1, 2}, {}, 0, 1), true},
        {"mesh groups short", mesh(3, 3, 2, {0, 1, 2, 2, 1, 0}, {1}), true},
        {"mesh groups without positions", mesh(3, 0, 0, {}, {1}), true},
        // Counts past every array they size are clamped to them.
        {"mesh vertex count past its arrays", mesh(0x7fffffff, 3, 1, {0, 1, 2}, {}), true},
        {"mesh triangle count past its arrays", mesh(3, 3, 0x40000000, {0, 1, 2}, {1}), true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream stream;
            EXPECT_EQ(loads(c.records, stream), c.bLoads);
            if (c.bLoads) {
                ASSERT_EQ(stream.GetObjectCount(), 1);
                // What the frame and the load's preparation run on it.
                stream.RegisterTopLevel();
                stream.Prepare();
                stream.ClearRegistration();
                if (auto* pGeometry = TsgObject::CastTo<TsgGeometry>(stream.GetObjectAt(0))) {
                    pGeometry->UpdateWorldTransform(0.0f);
                    pGeometry->RefreshWorldBound();
                    pGeometry->RecomputeModelNormals();
                    pGeometry->RefreshModelBound();
                    TsgSpatial::PickArray aPicks;
                    pGeometry->Pick({0.25f, 0.25f, -5.0f}, {0, 0, 1}, aPicks);
                }
                // What loaded saves, loads back and saves the same.
                const char* sFault = saveFault(stream);
                EXPECT_EQ(sFault, nullptr) << sFault;
            } else {
                EXPECT_EQ(stream.GetObjectCount(), 0);
            }
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    }
}

// A load that fails later (here at a record of no class) keeps the
// top-level records read before; a record whose own fields (no link needed)
// are out of range fails as it is read, so it is never among them.
TEST(TsgGeometryStream, ARecordFailingItsOwnChecksIsNeverListed)
{
    // A continuous-level-of-detail mesh over three positions and one
    // triangle: current and target record, then its records (kept and
    // removed vertex, vertex and triangle counts, positions).
    auto clod = [](std::int32_t iCurrent, std::int32_t iVertices, std::int32_t iPosition) {
        Records r;
        r.Points(1, 3).Ints(3, {0, 1, 2});
        r.Geometry("TsgClodMesh", 3, kPositionsAt1)
            .Bytes()
            .I32(1)
            .I32(TsgTriMesh::TRIANGLES)
            .U32(3)
            .U32(0)
            .I32(iCurrent)
            .I32(0)
            .I32(1)
            .I32(0).I32(1).I32(iVertices).I32(1).I32(1).I32(iPosition);
        return r;
    };
    struct Case {
        const char* sWhat;
        Records records;
        bool bListed;
    };
    const Case aCases[] = {
        {"level of detail", clod(0, 3, 0), true},
        {"level of detail, current record past the records", clod(1852730991, 3, 0), false},
        {"level of detail, current record below 0", clod(-1, 3, 0), false},
        {"level of detail, a record of negative vertices", clod(0, -1, 0), false},
        {"level of detail, a position below 0", clod(0, 3, -4), false},
        {"mesh", mesh(3, 3, 1, {0, 1, 2}, {1}), true},
        {"mesh of negative vertices", mesh(-3, 3, 1, {0, 1, 2}, {1}), false},
        {"mesh of negative triangles", mesh(3, 3, -1, {0, 1, 2}, {1}), false},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        Records r = c.records;
        r.Bytes().I32(0);  // a record of no class
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream stream;
            EXPECT_FALSE(loads(r, stream));
            EXPECT_EQ(stream.GetObjectCount(), c.bListed ? 1 : 0);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    }
}

TEST(TsgGeometryStream, LoadedParticlesClampTheirActiveQuantity)
{
    TsgStream stream;
    ASSERT_TRUE(loads(particles(2, 2, 2, 9), stream));
    auto* pParticles = TsgObject::CastTo<TsgParticles>(stream.GetObjectAt(0));
    ASSERT_NE(pParticles, nullptr);
    EXPECT_EQ(pParticles->GetActiveQuantity(), 2);
    ASSERT_TRUE(loads(particles(2, 2, 2, -1), stream));
    EXPECT_EQ(TsgObject::CastTo<TsgParticles>(stream.GetObjectAt(0))->GetActiveQuantity(), 0);
}

// A stored active quantity past the vertices (or below 0) would let a draw
// or the point controller read past the arrays: lines and point sets load it
// clamped, as particles do, and keep it so when set.
TEST(TsgGeometryStream, LoadedLinesAndPointsClampTheirActiveQuantity)
{
    struct Case {
        int iStored, iLoaded;
    };
    for (const Case& c : {Case{9, 3}, Case{-1, 0}, Case{2, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.iStored);
        TsgStream lines;
        ASSERT_TRUE(loads(polyline(3, 3, 3, c.iStored), lines));
        auto* pLine = TsgObject::CastTo<TsgPolyline>(lines.GetObjectAt(0));
        ASSERT_NE(pLine, nullptr);
        EXPECT_EQ(pLine->GetActiveQuantity(), c.iLoaded);
        TsgStream points;
        ASSERT_TRUE(loads(polypoint(3, 3, c.iStored), points));
        auto* pPoints = TsgObject::CastTo<TsgPolypoint>(points.GetObjectAt(0));
        ASSERT_NE(pPoints, nullptr);
        EXPECT_EQ(pPoints->GetActiveQuantity(), c.iLoaded);
        pLine->SetActiveQuantity(c.iStored);
        pPoints->SetActiveQuantity(c.iStored);
        EXPECT_EQ(pLine->GetActiveQuantity(), c.iLoaded);
        EXPECT_EQ(pPoints->GetActiveQuantity(), c.iLoaded);
    }
    TsgSmartPointer<TsgPolypoint> spPoints = new TsgPolypoint;
    spPoints->SetActiveQuantity(5);
    EXPECT_EQ(spPoints->GetActiveQuantity(), 0);
}

TEST(TsgGeometryStream, ScreenPolygonTakesOnlyAMesh)
{
    for (std::uint32_t uLink : {0u, 1u, 5u}) {
        // The container is top-level, so that the stream holds it.
        Records r;
        r.Bytes().TopLevel();
        r.Points(1, 3);
        r.Bytes().TopLevel().Object("TsgScreenPolygon", 100).U32(uLink);
        TsgStream stream;
        ASSERT_TRUE(loads(r, stream)) << uLink;
        ASSERT_EQ(stream.GetObjectCount(), 2);
        auto* pPolygon = TsgObject::CastTo<TsgScreenPolygon>(stream.GetObjectAt(1));
        ASSERT_NE(pPolygon, nullptr);
        EXPECT_EQ(pPolygon->GetMesh(), nullptr);
    }
}

// Records that each ask for memory in proportion to a count: lines and
// point sets whose vertex counts each claim the whole stream with no
// positions anywhere, particle systems whose sizes are there but not their
// centres (those fail to load), and many lines, point sets or particle
// systems that all link one set of data, each line or point set with the
// same count or a count of its own, each particle system with sizes of its
// own (those load). The memory a load takes on the way stays a small
// multiple of its input however many records make the claim.
TEST(TsgGeometryStream, ClaimsWithoutDataTakeNoMemory)
{
    constexpr int RECORDS = 1000;
    // The closed flag of a line comes before the active quantity.
    const auto tail = [](Records& r, const char* sClass, std::int32_t iVertices) {
        if (std::string(sClass) == "TsgPolyline") {
            r.Bytes().U8(0);
        }
        r.Bytes().I32(iVertices);
    };
    const auto claims = [&](const char* sClass, std::int32_t iVertices) {
        Records r;
        for (int i = 0; i < RECORDS; ++i) {
            r.Geometry(sClass, iVertices, kNoLinks, 100 + static_cast<std::uint32_t>(i));
            tail(r, sClass, iVertices);
        }
        return r;
    };
    const auto claimTheStream = [&](const char* sClass) {
        const std::int32_t iSize = claims(sClass, 0).Bytes().size();
        Records r = claims(sClass, iSize / 12);
        EXPECT_EQ(r.Bytes().size(), iSize);
        return r;
    };
    // Each particle's size in the record, its centre nowhere, and quads
    // asked for with every set of corner coordinates.
    const auto particlesWithoutCentres = [] {
        Records r;
        for (int i = 0; i < 100; ++i) {
            constexpr int PARTICLES = 500;
            r.Geometry("TsgParticles", PARTICLES, kNoLinks, 100 + static_cast<std::uint32_t>(i));
            r.Bytes().I32(PARTICLES).F32(1.0f).U8(1);
            for (int j = 0; j < PARTICLES; ++j) {
                r.Bytes().F32(1.0f);
            }
            r.Bytes().U8(1).U8(1).U8(1).U8(1);
        }
        return r;
    };
    // One set of positions, then records of a few bytes each on all of it.
    const auto sharingPositions = [&](const char* sClass, bool bCountEach) {
        constexpr std::int32_t VERTICES = 20000;
        Records r;
        r.Points(1, VERTICES);
        for (int i = 0; i < RECORDS; ++i) {
            const std::int32_t iCount = bCountEach ? VERTICES - i : VERTICES;
            r.Geometry(sClass, iCount, kPositionsAt1, 100 + static_cast<std::uint32_t>(i));
            tail(r, sClass, iCount);
        }
        return r;
    };
    // Centres, normals and colours once, then systems each bringing only
    // their sizes, with quads asked for with every set of corner coordinates.
    constexpr int SYSTEMS = 40;
    const auto particlesSharingCentres = [] {
        constexpr std::int32_t PARTICLES = 20000;
        Records r;
        r.Points(1, PARTICLES).Points(2, PARTICLES);
        r.Bytes().Object("TsgSmartColorRGBDataContainer", 3).I32(PARTICLES);
        for (int i = 0; i < PARTICLES; ++i) {
            r.Bytes().F32(1.0f).F32(0.5f).F32(0.25f);
        }
        for (int i = 0; i < SYSTEMS; ++i) {
            r.Geometry("TsgParticles", PARTICLES, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                       100 + static_cast<std::uint32_t>(i));
            r.Bytes().I32(PARTICLES).F32(1.0f).U8(1);
            for (int j = 0; j < PARTICLES; ++j) {
                r.Bytes().F32(static_cast<float>(i + j));
            }
            r.Bytes().U8(1).U8(1).U8(1).U8(1);
        }
        return r;
    };
    struct Case {
        const char* sWhat;
        Records records;
        bool bLoads;
        int iObjects = RECORDS;
    };
    Case aCases[] = {
        {"lines claiming the stream", claimTheStream("TsgPolyline"), false},
        {"point sets claiming the stream", claimTheStream("TsgPolypoint"), false},
        {"particles without centres", particlesWithoutCentres(), false},
        {"lines on one set of positions", sharingPositions("TsgPolyline", false), true},
        {"point sets on one set of positions", sharingPositions("TsgPolypoint", false), true},
        {"lines of their own counts on one set of positions", sharingPositions("TsgPolyline", true), true},
        {"point sets of their own counts on one set of positions", sharingPositions("TsgPolypoint", true), true},
        {"particles of their own sizes on one set of centres", particlesSharingCentres(), true, SYSTEMS},
    };
    for (Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        StreamBytes& bytes = c.records.Bytes();
        const auto iSize = static_cast<std::int64_t>(bytes.size());
        const int iLive = TsgObject::GetLiveCount();
        std::int64_t iPeak = 0;
        {
            TsgStream stream;
            AllocationMeter::Reset();
            EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.bLoads);
            iPeak = AllocationMeter::PeakSinceReset();
            EXPECT_EQ(stream.GetObjectCount(), c.bLoads ? c.iObjects : 0);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
        EXPECT_LT(iPeak, 32 * iSize) << "bytes taken for a " << iSize << "-byte stream";
    }
}

// A second geometry on the same positions comes after their record in a
// saved stream: its count is held against the whole stream, not the bytes
// after it, and it loads back with its indices and saves as it was.
TEST(TsgGeometryStream, GeometriesSharingPositionsLoadBack)
{
    constexpr std::int32_t VERTICES = 100;
    TsgSmartPointer<TsgSmartVector3fDataContainer> spShared = new TsgSmartVector3fDataContainer(VERTICES);
    TsgSmartPointer<TsgPolyline> spFirstLine =
        new TsgPolyline(VERTICES, spShared.Get(), nullptr, nullptr, nullptr, false);
    TsgSmartPointer<TsgPolyline> spLine = new TsgPolyline(VERTICES, spShared.Get(), nullptr, nullptr, nullptr, true);
    TsgSmartPointer<TsgPolypoint> spPoints = new TsgPolypoint(VERTICES, spShared.Get(), nullptr, nullptr, nullptr);
    TsgStream saver;
    for (TsgObject* p : {static_cast<TsgObject*>(spFirstLine.Get()), static_cast<TsgObject*>(spLine.Get()),
                         static_cast<TsgObject*>(spPoints.Get())}) {
        saver.Insert(p);
    }
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    ASSERT_EQ(loader.GetObjectCount(), 3);
    auto* pLine = TsgObject::CastTo<TsgPolyline>(loader.GetObjectAt(1));
    auto* pPoints = TsgObject::CastTo<TsgPolypoint>(loader.GetObjectAt(2));
    ASSERT_NE(pLine, nullptr);
    ASSERT_NE(pPoints, nullptr);
    EXPECT_EQ(pLine->GetVertexContainer(), TsgObject::CastTo<TsgPolyline>(loader.GetObjectAt(0))->GetVertexContainer());
    ASSERT_NE(pLine->GetIndexContainer(), nullptr);
    EXPECT_EQ(pLine->GetIndexContainer()->GetCount(), VERTICES);
    EXPECT_EQ(pLine->GetIndexContainer()->GetArray().back(), VERTICES - 1);
    EXPECT_EQ(pPoints->GetIndices().size(), static_cast<std::size_t>(VERTICES));
    EXPECT_EQ(pPoints->GetIndices().back(), VERTICES - 1);
    // The indices they share are no part of the save.
    std::vector<std::uint8_t> aAgain;
    ASSERT_TRUE(loader.SaveToBuffer(aAgain));
    EXPECT_EQ(aAgain, aBytes);
}

// Lines and point sets of one load with as many vertices share their
// indices: a line given new data and closed, or either kind given another
// active quantity, leaves the others as they loaded.
TEST(TsgGeometryStream, GeometriesSharingIndicesStayApart)
{
    Records r;
    r.Points(1, 4);
    for (std::uint32_t u : {100u, 101u}) {
        r.Geometry("TsgPolyline", 4, kPositionsAt1, u).Bytes().U8(0).I32(4);
    }
    for (std::uint32_t u : {102u, 103u}) {
        r.Geometry("TsgPolypoint", 4, kPositionsAt1, u).Bytes().I32(4);
    }
    TsgStream stream;
    ASSERT_TRUE(loads(r, stream));
    ASSERT_EQ(stream.GetObjectCount(), 4);
    auto* pLine = TsgObject::CastTo<TsgPolyline>(stream.GetObjectAt(0));
    auto* pOtherLine = TsgObject::CastTo<TsgPolyline>(stream.GetObjectAt(1));
    auto* pPoints = TsgObject::CastTo<TsgPolypoint>(stream.GetObjectAt(2));
    auto* pOtherPoints = TsgObject::CastTo<TsgPolypoint>(stream.GetObjectAt(3));
    ASSERT_TRUE(pLine != nullptr && pOtherLine != nullptr && pPoints != nullptr && pOtherPoints != nullptr);
    ASSERT_EQ(pLine->GetIndexContainer(), pOtherLine->GetIndexContainer());
    ASSERT_EQ(pPoints->GetIndices().data(), pOtherPoints->GetIndices().data());

    const std::vector<std::int32_t> aLoaded = {0, 1, 2, 3};
    pLine->SetActiveQuantity(2);
    pPoints->SetActiveQuantity(1);
    pLine->SetData(3, new TsgSmartVector3fDataContainer(3), nullptr, nullptr, nullptr, true);
    EXPECT_EQ(pLine->GetIndexContainer()->GetArray(), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_TRUE(pLine->IsClosed());
    EXPECT_EQ(pLine->GetActiveQuantity(), 2);
    EXPECT_EQ(pPoints->GetActiveQuantity(), 1);
    EXPECT_FALSE(pOtherLine->IsClosed());
    EXPECT_EQ(pOtherLine->GetActiveQuantity(), 4);
    EXPECT_EQ(pOtherPoints->GetActiveQuantity(), 4);
    EXPECT_EQ(pOtherLine->GetIndexContainer()->GetArray(), aLoaded);
    EXPECT_EQ(asVector(pPoints->GetIndices()), aLoaded);
    EXPECT_EQ(asVector(pOtherPoints->GetIndices()), aLoaded);
}

// Lines and point sets of their own counts on one set of positions, a
// larger count after a smaller one: each reads its own 0 .. n - 1 from the
// start of the one sequence its load shares, and the save is what was
// loaded.
TEST(TsgGeometryStream, GeometriesOfTheirOwnCountsShareOneSequence)
{
    TsgSmartPointer<TsgSmartVector3fDataContainer> spShared = new TsgSmartVector3fDataContainer(6);
    const std::int32_t aiCounts[] = {3, 2, 6, 4};
    std::vector<TsgSmartPointer<TsgObject>> aspSaved;
    TsgStream saver;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t n = aiCounts[i];
        if (i % 2 == 0) {
            aspSaved.emplace_back(new TsgPolyline(n, spShared.Get(), nullptr, nullptr, nullptr, false));
        } else {
            aspSaved.emplace_back(new TsgPolypoint(n, spShared.Get(), nullptr, nullptr, nullptr));
        }
        saver.Insert(aspSaved.back().Get());
    }
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    ASSERT_EQ(loader.GetObjectCount(), 4);
    auto* pShort = TsgObject::CastTo<TsgPolyline>(loader.GetObjectAt(0));
    auto* pFewPoints = TsgObject::CastTo<TsgPolypoint>(loader.GetObjectAt(1));
    auto* pLong = TsgObject::CastTo<TsgPolyline>(loader.GetObjectAt(2));
    auto* pPoints = TsgObject::CastTo<TsgPolypoint>(loader.GetObjectAt(3));
    ASSERT_TRUE(pShort != nullptr && pFewPoints != nullptr && pLong != nullptr && pPoints != nullptr);
    EXPECT_EQ(pShort->GetIndexContainer(), pLong->GetIndexContainer());
    EXPECT_EQ(pLong->GetIndexContainer()->GetArray(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(pFewPoints->GetIndices().data(), pPoints->GetIndices().data());
    EXPECT_EQ(asVector(pFewPoints->GetIndices()), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(asVector(pPoints->GetIndices()), (std::vector<std::int32_t>{0, 1, 2, 3}));
    std::vector<std::uint8_t> aAgain;
    ASSERT_TRUE(loader.SaveToBuffer(aAgain));
    EXPECT_EQ(aAgain, aBytes);
}

} // namespace
