/*
 * Keeps a net of control points with the patches that index into it, and a separate triangle mesh
 * holding the tessellated surface. CanTessellate guards the work: once it accepts a level, the
 * 32-bit counts can be formed, the output resized and the patches asked to write themselves one
 * after another. Picking and loading depend on the output matching the stored level and the patch
 * order. Drawing, world placement, bounds and render states are passed on to the output mesh,
 * which hangs under no node.
 */
#include "engine/geometry/tsg_bezier_mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/bounds/tsg_sphere.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"

TsgBezierMesh::PickRecord::~PickRecord() = default;

TsgBezierMesh::TsgBezierMesh() = default;

// Takes over the apPatch array, which must come from new[], and holds the patches it lists.
// bNormals concerns only the output; the control net gets an empty normal container.
TsgBezierMesh::TsgBezierMesh(std::int32_t iControlQuantity, TsgSmartVector3fDataContainer* pCtrlPositions,
                             bool bNormals, TsgSmartColorRGBDataContainer* pCtrlColors,
                             TsgSmartVector2fDataContainer* pCtrlTextures, std::int32_t iPatchQuantity,
                             TsgBezierPatch** apPatch)
    : TsgGeometry(iControlQuantity, pCtrlPositions, new TsgSmartVector3fDataContainer, pCtrlColors, pCtrlTextures,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
{
    if (apPatch != nullptr) {
        for (std::int32_t i = 0; i < iPatchQuantity; ++i) {
            m_aspPatch.emplace_back(this, apPatch[i]);
        }
        // Freed only after every entry has been taken into a held pointer.
        delete[] apPatch;
    }
    std::int32_t iVertices = 0;
    std::int32_t iTriangles = 0;
    // The counts are formed in 32 bits from shifts, so they are taken only for a net that passes
    // the check. Otherwise the output starts with no vertices and no triangles.
    if (CanTessellate(0)) {
        CountTessellation(0, iVertices, iTriangles);
    }
    // Colours and texture coordinates are created only if the control net has them, as there would
    // be nothing to blend into them.
    m_spOutput = new TsgTriMesh(
        iVertices, new TsgSmartVector3fDataContainer(iVertices),
        bNormals ? new TsgSmartVector3fDataContainer(iVertices) : nullptr,
        IsFilled(pCtrlColors) ? new TsgSmartColorRGBDataContainer(iVertices) : nullptr,
        IsFilled(pCtrlTextures) ? new TsgSmartVector2fDataContainer(iVertices) : nullptr, iTriangles,
        new TsgSmartIntDataContainer(3 * iTriangles), new TsgSmartVector2fDataContainer,
        new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
        nullptr, nullptr, new TsgSmartIntDataContainer);
    // Fills the arrays just created. If the check above failed it fails here too, and the output
    // stays empty.
    SetTessellationLevel(0);
}

TsgBezierMesh::~TsgBezierMesh()
{
    for (auto& sp : m_aspPatch) {
        sp = nullptr;
    }
    m_aspPatch.clear();
    m_spOutput = nullptr;
}

const TsgTypeRecord* TsgBezierMesh::getTypeRecord() const
{
    return &TsgTypeOf<TsgBezierMesh>;
}

// Sums in 32 bits without an overflow test, so the level should have passed CanTessellate first.
// Null patches add nothing.
void TsgBezierMesh::CountTessellation(std::int32_t iLevel, std::int32_t& iVertices, std::int32_t& iTriangles) const
{
    iVertices = 0;
    iTriangles = 0;
    for (const auto& sp : m_aspPatch) {
        if (sp) {
            iVertices += sp->GetVertexQuantity(iLevel);
            iTriangles += sp->GetTriangleQuantity(iLevel);
        }
    }
}

bool TsgBezierMesh::CanTessellate(std::int32_t iLevel) const
{
    // Without patches there is nothing to index or count, so any level that is not negative will
    // do.
    if (m_aspPatch.empty()) {
        return iLevel >= 0;
    }
    // Every index must address a point in each array the patches read.
    std::int32_t iControls = IsFilled(m_spVertices.Get()) ? std::min(m_iVertexQuantity, m_spVertices->GetCount()) : 0;
    // The shortest array sets the limit: 16 positions with 12 colours allow only the indices 0 to
    // 11.
    if (IsFilled(m_spColors.Get())) {
        iControls = std::min(iControls, m_spColors->GetCount());
    }
    if (IsFilled(m_aspTextures[0].Get())) {
        iControls = std::min(iControls, m_aspTextures[0]->GetCount());
    }
    std::int64_t iVertices = 0;
    std::int64_t iTriangles = 0;
    for (const auto& sp : m_aspPatch) {
        // The level is tested before the quantities below are asked for, because those use it as a
        // shift count. A null patch refuses the whole mesh, which lets SetTessellationLevel call
        // each patch without a test.
        if (!sp || !sp->IsLevelValid(iLevel) || !sp->Fits(iControls)) {
            return false;
        }
        // Each patch fits 32 bits by itself, but many together may not, hence the 64-bit sums.
        iVertices += sp->GetVertexQuantity(iLevel);
        iTriangles += sp->GetTriangleQuantity(iLevel);
    }
    // With three indices each, the most triangles that pass are 715827882.
    const std::int64_t iMax = std::numeric_limits<std::int32_t>::max();
    // The index container holds three entries per triangle.
    return iVertices <= iMax && 3 * iTriangles <= iMax;
}

bool TsgBezierMesh::SetTessellationLevel(std::int32_t iLevel)
{
    // Everything is checked before anything changes, so a false result leaves the level and the
    // output as they were.
    if (!m_spOutput || m_spOutput->GetPrimitiveType() != TsgTriMesh::TRIANGLES || !CanTessellate(iLevel)) {
        return false;
    }
    m_iLevel = iLevel;
    std::int32_t iVertices = 0;
    std::int32_t iTriangles = 0;
    CountTessellation(iLevel, iVertices, iTriangles);
    // Has to precede the patches' writing, since they write straight into the arrays at the new
    // size.
    m_spOutput->Resize(iVertices, iTriangles);
    // A missing or empty array is passed as null, which tells the patches to leave that attribute
    // out.
    const TsgVector3f* aPos = IsFilled(m_spVertices.Get()) ? m_spVertices->GetArray().data() : nullptr;
    const TsgColorRGB* aColor = IsFilled(m_spColors.Get()) ? m_spColors->GetArray().data() : nullptr;
    const TsgVector2f* aTex = IsFilled(m_aspTextures[0].Get()) ? m_aspTextures[0]->GetArray().data() : nullptr;
    // Each patch advances both starts by what it wrote, so the patches lie back to back in patch
    // order. Pick relies on this to tell which patch a triangle belongs to.
    std::int32_t iVertexStart = 0;
    std::int32_t iTriangleStart = 0;
    for (const auto& sp : m_aspPatch) {
        sp->tessellatePatch(iLevel, aPos, aColor, aTex, m_spOutput.Get(), iVertexStart, iTriangleStart);
    }
    return true;
}

// The output must exist and m_iLevel must be a level the patches can count; ResolveLinks tests
// both before calling.
bool TsgBezierMesh::OutputMatchesLevel() const
{
    std::int32_t iVertices = 0;
    std::int32_t iTriangles = 0;
    CountTessellation(m_iLevel, iVertices, iTriangles);
    return m_spOutput->GetPrimitiveType() == TsgTriMesh::TRIANGLES &&
           m_spOutput->GetVertexQuantity() == iVertices && m_spOutput->GetTriangleQuantity() == iTriangles;
}

void TsgBezierMesh::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::Load(stream, pLink);
    std::int32_t iPatches = stream.ReadI32();
    // Streams up to version 101 carry 12 more bytes between the patch count and the level. They
    // are read and dropped so that the level is read from the right place.
    if (stream.GetVersion().GetValue() <= 101) {
        std::uint8_t aReserved[12];
        stream.ReadBytes(aReserved, sizeof(aReserved));
    }
    m_iLevel = stream.ReadI32();
    // Each patch link takes 4 bytes, so a count of 1000 needs at least 4000 bytes left. Checking
    // this before the assignment below keeps a corrupt count from causing a huge allocation.
    if (iPatches < 0 || 4 * static_cast<std::int64_t>(iPatches) > stream.GetBytesLeft()) {
        stream.SetError();
        iPatches = 0;
    }
    // Sets the number of slots now; ResolveLinks fills them once the linked objects are available.
    m_aspPatch.assign(static_cast<std::size_t>(iPatches), TsgHeldPointer<TsgBezierPatch>(this));
    for (std::int32_t i = 0; i < iPatches; ++i) {
        stream.AddCountedLink<TsgBezierPatch>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
    }
    // The output link follows the patch links, and ResolveLinks has to fetch them in the same
    // order.
    stream.AddCountedLink<TsgTriMesh>(pLink, stream.ReadU32(), TsgLinkRole::DATA);
}

void TsgBezierMesh::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgGeometry::ResolveLinks(stream, pLink);
    for (auto& sp : m_aspPatch) {
        sp = stream.GetCountedFromMapAs<TsgBezierPatch>(pLink);
    }
    m_spOutput = stream.GetCountedFromMapAs<TsgTriMesh>(pLink);
    // The level counts are read by pick and tessellation alike, so both
    // the net and the stored surface must match them.
    if (!ContainersFitVertexQuantity(!m_aspPatch.empty()) || !CanTessellate(m_iLevel) ||
        (m_spOutput && !OutputMatchesLevel())) {
        // The tests above run left to right, so the output is compared only for a level already
        // found countable. A null output is accepted, and the methods that draw, pick or place
        // test for it.
        stream.SetError();
    }
}

bool TsgBezierMesh::CollectForSave(TsgStream& stream)
{
    // If the base returns false, the patches and the output are not collected from here.
    if (!TsgGeometry::CollectForSave(stream)) {
        return false;
    }
    for (const auto& sp : m_aspPatch) {
        if (sp) {
            stream.Collect(sp.Get());
        }
    }
    if (m_spOutput) {
        stream.Collect(m_spOutput.Get());
    }
    return true;
}

void TsgBezierMesh::Save(TsgStream& stream) const
{
    TsgGeometry::Save(stream);
    // Count, then level, then links, with no reserved bytes between, which is the layout Load
    // expects above version 101.
    stream.WriteI32(GetPatchQuantity());
    stream.WriteI32(m_iLevel);
    for (const auto& sp : m_aspPatch) {
        stream.WriteLink(sp.Get());
    }
    stream.WriteLink(m_spOutput.Get());
}

std::size_t TsgBezierMesh::GetStreamedSize() const
{
    // The 12 bytes are the patch count, the level and the output link at 4 each. A mesh with two
    // patches adds 12 + 8 = 20 bytes to the base size.
    return TsgGeometry::GetStreamedSize() + 12 + 4 * m_aspPatch.size();
}

std::size_t TsgBezierMesh::GetHeapSize() const
{
    // Counts this class's own members and one pointer per patch, but not the patches or the output
    // mesh themselves.
    return TsgGeometry::GetHeapSize() + (sizeof(TsgBezierMesh) - sizeof(TsgGeometry)) +
           m_aspPatch.size() * sizeof(TsgBezierPatch*);
}

TsgStringTreePtr TsgBezierMesh::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBezierMesh::ExpandStringTree, this, &TsgTypeOf<TsgBezierMesh>);
    }
    // Without an output the patch list moves up from child 2 to child 1, so no gap is left between
    // the children.
    const int iOutput = m_spOutput ? 1 : 0;
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 2 + iOutput, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBezierMesh>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(GetPatchQuantity(), "patch quantity ="));
    pTree->SetString(2, TsgFormatInt(m_iLevel, "tessellation level ="));
    pTree->SetChild(0, TsgGeometry::BuildStringTree(false));
    if (m_spOutput) {
        pTree->SetChild(1, m_spOutput->BuildStringTree(false));
    }
    auto pPatches = std::make_unique<TsgStringTree>(1, 0, GetPatchQuantity(), 0);
    // The tree takes ownership of its strings, so the literal is copied to the heap; sizeof
    // includes the terminator.
    TsgText sPatches(new char[sizeof("patches")]);
    std::memcpy(sPatches.get(), "patches", sizeof("patches"));
    pPatches->SetString(0, std::move(sPatches));
    for (std::int32_t i = 0; i < GetPatchQuantity(); ++i) {
        // A null patch leaves its child slot unset, so the other patches keep their numbers.
        if (TsgBezierPatch* p = GetPatch(i)) {
            pPatches->SetChild(i, p->BuildStringTree(false));
        }
    }
    pTree->SetChild(1 + iOutput, std::move(pPatches));
    return pTree;
}

TsgStringTreePtr TsgBezierMesh::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* p = TsgObject::CastTo<TsgBezierMesh>(pObject);
    return p == nullptr ? nullptr : p->TsgBezierMesh::BuildStringTree(bFull);
}

TsgObject* TsgBezierMesh::FindByName(const char* sName)
{
    // The first match wins, searched in the order of this mesh, the patches, then the output.
    if (TsgObject* pFound = TsgGeometry::FindByName(sName)) {
        return pFound;
    }
    for (const auto& sp : m_aspPatch) {
        if (TsgObject* pFound = sp ? sp->FindByName(sName) : nullptr) {
            return pFound;
        }
    }
    return m_spOutput ? m_spOutput->FindByName(sName) : nullptr;
}

void TsgBezierMesh::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgGeometry::CollectNamed(sName, aFound);
    for (const auto& sp : m_aspPatch) {
        if (sp) {
            sp->CollectByName(sName, aFound);
        }
    }
    if (m_spOutput) {
        m_spOutput->CollectByName(sName, aFound);
    }
}

void TsgBezierMesh::Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults)
{
    // The cheap sphere test comes first, so a ray that misses the bound costs no triangle tests.
    if (!sphereTestRay(m_kWorldBound, vOrigin, vDirection) || !m_spOutput) {
        return;
    }
    // Undoes the world transform: subtract the translation, rotate by the transpose, divide by the
    // scale. The direction is scaled as well, so a point at some multiple of vDirection in world
    // space sits at the same multiple of vD. With scale 2, a unit direction becomes 0.5 long, and
    // a hit 10 away in the world is 5 away here, both at parameter 10.
    const TsgVector3f vO = m_mWorldRotate.TransposeTimes(vOrigin - m_vWorldTranslate) * (1.0f / m_fWorldScale);
    const TsgVector3f vD = m_mWorldRotate.TransposeTimes(vDirection) * (1.0f / m_fWorldScale);
    TsgSmartIntDataContainer* pIndices = m_spOutput->GetIndexContainer();
    TsgSmartVector3fDataContainer* pPositions = m_spOutput->GetVertexContainer();
    if (pIndices == nullptr || pPositions == nullptr) {
        return;
    }
    const auto& aIndex = pIndices->GetArray();
    const auto& aPos = pPositions->GetArray();
    // Runs on across the patches while j restarts in each. If every patch has 8 triangles, patch 1
    // and triangle 2 stand at index entry 3 * 10 = 30.
    std::size_t u = 0;
    for (std::int32_t k = 0; k < GetPatchQuantity(); ++k) {
        const std::int32_t iTriangles = m_aspPatch[static_cast<std::size_t>(k)]->GetTriangleQuantity(m_iLevel);
        for (std::int32_t j = 0; j < iTriangles; ++j, u += 3) {
            // An index array shorter than the patches call for ends the search, keeping the hits
            // found so far.
            if (u + 2 >= aIndex.size()) {
                return;
            }
            // A negative index turns into a huge unsigned value, so the range test below catches
            // it together with those that are too large.
            const auto u0 = static_cast<std::size_t>(aIndex[u]);
            const auto u1 = static_cast<std::size_t>(aIndex[u + 1]);
            const auto u2 = static_cast<std::size_t>(aIndex[u + 2]);
            if (u0 >= aPos.size() || u1 >= aPos.size() || u2 >= aPos.size()) {
                continue;
            }
            float fT, fW0, fW1, fW2;
            if (intersectRayTriangle(vO, vD, aPos[u0], aPos[u1], aPos[u2], fT, fW0, fW1, fW2)) {
                // Every hit is added in patch and triangle order, not by distance; a caller
                // wanting the nearest must compare.
                aResults.push_back(std::make_unique<PickRecord>(this, fT, k, j, fW0, fW1, fW2));
            }
        }
    }
}

void TsgBezierMesh::Draw(TsgRenderer* pRenderer)
{
    // The tessellated surface is what gets drawn; the control net is not.
    if (m_spOutput) {
        m_spOutput->Draw(pRenderer);
    }
}

void TsgBezierMesh::PlaceSelf()
{
    // The base goes first so that the world values copied below are the current ones.
    TsgGeometry::PlaceSelf();
    if (!m_spOutput) {
        return;
    }
    // The output mesh is never attached to a node, so it stands where this
    // mesh stands. Member pointers formed through this class reach the
    // world fields of that other spatial.
    TsgSpatial& out = *m_spOutput;
    out.*(&TsgBezierMesh::m_mWorldRotate) = m_mWorldRotate;
    out.*(&TsgBezierMesh::m_vWorldTranslate) = m_vWorldTranslate;
    out.*(&TsgBezierMesh::m_fWorldScale) = m_fWorldScale;
    out.*(&TsgBezierMesh::m_mWorld) = m_mWorld;
    out.*(&TsgBezierMesh::m_mOffsetWorld) = m_mOffsetWorld;
}

void TsgBezierMesh::RefreshWorldBound()
{
    TsgGeometry::RefreshWorldBound();
    if (m_spOutput) {
        // A Bezier surface lies within the convex hull of its control points, so a sphere that
        // encloses the control net encloses the tessellated surface at every level.
        m_spOutput->SetWorldBound(m_kWorldBound);
    }
}

void TsgBezierMesh::UpdateRenderStates(TsgRenderStateStacks& stacks)
{
    // The output mesh is the geometry that draws, under this mesh as if it
    // were its child: states it carries itself (a stream stores them with
    // it) are the nearest to it and win.
    TsgSpatial::PropagateRenderState(&stacks, m_spOutput.Get());
}
