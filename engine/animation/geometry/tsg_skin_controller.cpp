/*
 * Rebuilds a geometry's vertices on each active update as weighted sums of bone transforms, then
 * refreshes normals and bounds from the result. Bones and influence lists are parallel arrays,
 * filled by SetBones or by Load and then ResolveLinks, which turns the ids queued in Load into
 * pointers. Both ways clear the prepared flag, so the next active Update with vertices copies them
 * as rest positions before overwriting them. Save writes bones as links and influences by value,
 * in the order Load reads them.
 */
#include "engine/animation/geometry/tsg_skin_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_geometry.h"
#include "engine/math/tsg_matrix4f.h"

namespace {

// One influence in the stream: a 4-byte vertex index, a 4-byte weight and three 4-byte offset
// components.
constexpr std::size_t INFLUENCE_BYTES = 20;

// M (p, 1) divided by the resulting w; the origin when w is 0.
TsgVector3f transformHomogeneous(const TsgMatrix4f& m, const TsgVector3f& p)
{
    const float afIn[4] = {p.x, p.y, p.z, 1.0f};
    float afOut[4];
    m.TransformVector4(afIn, afOut);
    if (afOut[3] == 0.0f) {
        return {};
    }
    // An output of (2, 4, 6, 2) becomes (1, 2, 3).
    return {afOut[0] / afOut[3], afOut[1] / afOut[3], afOut[2] / afOut[3]};
}

}  // namespace

TsgSkinController::TsgSkinController() { m_iMode = POSTPROCESS; }

TsgSkinController::~TsgSkinController() = default;

const TsgTypeRecord* TsgSkinController::getTypeRecord() const { return &TsgTypeOf<TsgSkinController>; }

void TsgSkinController::SetBones(std::vector<TsgSpatial*> apBones, std::vector<std::vector<Influence>> aInfluences)
{
    // Gives every bone exactly one list: missing lists become empty and surplus ones are dropped,
    // so Update can index both arrays with the same b.
    aInfluences.resize(apBones.size());
    m_apBones.assign(apBones.begin(), apBones.end());
    m_aInfluences = std::move(aInfluences);
    // The influenced map was built from the old lists and must be made again.
    m_bPrepared = false;
}

std::size_t TsgSkinController::GetInfluenceTotal() const
{
    std::size_t uTotal = 0;
    for (const auto& aList : m_aInfluences) {
        uTotal += aList.size();
    }
    return uTotal;
}

void TsgSkinController::Prepare(const std::vector<TsgVector3f>& aVertices)
{
    m_abInfluenced.assign(aVertices.size(), false);
    // A copy is needed because Update zeroes the vertex array right after this call.
    m_aRestPositions = aVertices;
    for (const auto& aList : m_aInfluences) {
        for (const Influence& k : aList) {
            if (k.iVertex >= 0 && static_cast<std::size_t>(k.iVertex) < m_abInfluenced.size()) {
                // The bone itself is not looked at, so a vertex whose only bones are null still
                // counts as influenced and stays at the origin.
                m_abInfluenced[static_cast<std::size_t>(k.iVertex)] = true;
            }
        }
    }
    m_bPrepared = true;
}

bool TsgSkinController::Update(float /*fTime*/)
{
    TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(m_pObject);
    if (pGeometry == nullptr) {
        return true;
    }
    // Comes before the tests below, so the flag is set even while the controller is inactive or
    // the geometry has no vertices.
    pGeometry->SetWorldSpaceVertices(true);
    TsgSmartVector3fDataContainer* pVertices = pGeometry->GetVertexContainer();
    if (!m_bActive || pVertices == nullptr || pVertices->GetArray().empty()) {
        return true;
    }
    std::vector<TsgVector3f>& aV = pVertices->GetArray();
    if (!m_bPrepared) {
        // Must run before the fill below, which wipes the positions it copies.
        Prepare(aV);
    }
    // The bones add into these entries, so each sum has to start from zero.
    std::fill(aV.begin(), aV.end(), TsgVector3f{});
    for (std::size_t b = 0; b < m_apBones.size(); ++b) {
        const TsgSpatial* pBone = m_apBones[b];
        if (pBone == nullptr) {
            continue;
        }
        const TsgMatrix4f& m = pBone->GetWorldMatrix();
        for (const Influence& k : m_aInfluences[b]) {
            if (k.iVertex >= 0 && static_cast<std::size_t>(k.iVertex) < aV.size()) {
                // Weights are used as given and not normalised: weights 0.25 and 0.75 on
                // transformed points at x = 4 and x = 8 give 1 + 6 = 7.
                aV[static_cast<std::size_t>(k.iVertex)] += k.fWeight * transformHomogeneous(m, k.vOffset);
            }
        }
    }
    // The map and rest positions were sized once; a vertex array that grew
    // since keeps its new vertices at the origin.
    const std::size_t n = std::min(aV.size(), m_aRestPositions.size());
    const TsgMatrix4f& mOffset = pGeometry->GetOffsetWorldMatrix();
    for (std::size_t v = 0; v < n; ++v) {
        if (!m_abInfluenced[v]) {
            // Starts from the stored rest position and not from the last result, so the offset
            // matrix is applied once per update and does not pile up.
            aV[v] = transformHomogeneous(mOffset, m_aRestPositions[v]);
        }
    }
    // Normals and bounds are refreshed only when the last vertex is in place, the model bound
    // before the world bound.
    pGeometry->RecomputeModelNormals();
    pGeometry->RefreshModelBound();
    // The frame's world bounds were refreshed before this pass; this one
    // reaches the nodes above as the pass returns through them.
    pGeometry->RefreshWorldBound();
    return true;
}

void TsgSkinController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    // Old data goes before anything can fail, so each error return below leaves no bones and no
    // influences.
    m_apBones.clear();
    m_aInfluences.clear();
    m_bPrepared = false;
    // Each bone takes at least its address and its count.
    const std::int32_t n = stream.ReadCount(8);
    if (stream.HasError()) {
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        // Ids are queued in stream order, after the base class has loaded; ResolveLinks takes them
        // back in the same order, one per bone.
        pLink->AddId(stream.ReadU32());
    }
    std::vector<std::int32_t> aiCounts(static_cast<std::size_t>(n));
    // 64 bits wide, because a few counts near the 32-bit limit would overflow a 32-bit sum.
    std::int64_t iTotal = 0;
    for (std::int32_t& iCount : aiCounts) {
        iCount = stream.ReadI32();
        if (iCount < 0) {
            stream.SetError();
            return;
        }
        iTotal += iCount;
    }
    // Checked before any list is allocated: 1000 influences need 20000 bytes still in the stream,
    // or the load fails.
    if (stream.HasError() || iTotal * static_cast<std::int64_t>(INFLUENCE_BYTES) > stream.GetBytesLeft()) {
        stream.SetError();
        return;
    }
    // Null placeholders; their number tells ResolveLinks how many ids to take.
    m_apBones.assign(static_cast<std::size_t>(n), nullptr);
    m_aInfluences.resize(static_cast<std::size_t>(n));
    for (std::size_t b = 0; b < aiCounts.size(); ++b) {
        m_aInfluences[b].resize(static_cast<std::size_t>(aiCounts[b]));
        for (Influence& k : m_aInfluences[b]) {
            k.iVertex = stream.ReadI32();
            k.fWeight = stream.ReadF32();
            k.vOffset.x = stream.ReadF32();
            k.vOffset.y = stream.ReadF32();
            k.vOffset.z = stream.ReadF32();
        }
    }
}

void TsgSkinController::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    // The base class goes first, as it did in Load, so that ids are taken in the order they were
    // queued.
    TsgController::ResolveLinks(stream, pLink);
    for (auto& pBone : m_apBones) {
        pBone = stream.GetFromMapAs<TsgSpatial>(pLink->GetNextId());
    }
    const TsgGeometry* pGeometry = TsgObject::CastTo<TsgGeometry>(m_pObject);
    if (pGeometry == nullptr) {
        return;
    }
    // This test needs the geometry, so it waits until the links are resolved. With 100 vertices,
    // indices 0 to 99 pass.
    const std::int32_t iVertices = pGeometry->GetVertexQuantity();
    for (const auto& aList : m_aInfluences) {
        for (const Influence& k : aList) {
            if (k.iVertex < 0 || k.iVertex >= iVertices) {
                stream.SetError();
                return;
            }
        }
    }
}

bool TsgSkinController::CollectForSave(TsgStream& stream)
{
    if (!TsgController::CollectForSave(stream)) {
        return false;
    }
    for (TsgSpatial* pBone : m_apBones) {
        // Null bones are not collected, yet Save still writes a link for each, so the bone count
        // and the lists stay in step.
        if (pBone != nullptr) {
            stream.Collect(pBone);
        }
    }
    return true;
}

void TsgSkinController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    stream.WriteI32(static_cast<std::int32_t>(m_apBones.size()));
    for (const TsgSpatial* pBone : m_apBones) {
        stream.WriteLink(pBone);
    }
    // All counts go before all influences, because Load adds them up and checks the total before
    // it reads the first influence.
    for (const auto& aList : m_aInfluences) {
        stream.WriteI32(static_cast<std::int32_t>(aList.size()));
    }
    for (const auto& aList : m_aInfluences) {
        for (const Influence& k : aList) {
            stream.WriteI32(k.iVertex);
            stream.WriteF32(k.fWeight);
            stream.WriteF32(k.vOffset.x);
            stream.WriteF32(k.vOffset.y);
            stream.WriteF32(k.vOffset.z);
        }
    }
}

std::size_t TsgSkinController::GetStreamedSize() const
{
    // 4 bytes for the bone quantity and 8 per bone for its link and its count: 2 bones with 3
    // influences in all add 4 + 16 + 60 = 80.
    return TsgController::GetStreamedSize() + 4 + 8 * m_apBones.size() + INFLUENCE_BYTES * GetInfluenceTotal();
}

std::size_t TsgSkinController::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgSkinController) + (sName != nullptr ? std::strlen(sName) + 1 : 0) + 8 * m_apBones.size() +
           INFLUENCE_BYTES * GetInfluenceTotal();
}

TsgStringTreePtr TsgSkinController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form holds only the expand function and this object; the strings are built
        // when the full form is asked for.
        return std::make_unique<TsgStringTree>(&TsgSkinController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgSkinController>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 2, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSkinController>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(static_cast<int>(m_apBones.size()), "bone quantity = "));
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    // One string more than there are bones: string 0 is the heading, and bone b goes to string b +
    // 1.
    auto pBones = std::make_unique<TsgStringTree>(static_cast<int>(m_apBones.size()) + 1, 0, 0, 0);
    pBones->SetString(0, TsgCopyString("bones"));
    for (std::size_t b = 0; b < m_apBones.size(); ++b) {
        const TsgObject* pBone = m_apBones[b];
        // A bone that is null or has no name is shown by its address instead.
        const char* sName = pBone != nullptr ? pBone->GetName() : nullptr;
        std::string sLine;
        if (sName != nullptr) {
            sLine = std::string("<") + sName + ">";
        } else {
            char ac[32];
            std::snprintf(ac, sizeof(ac), "%p", static_cast<const void*>(pBone));
            sLine = ac;
        }
        char acCount[48];
        std::snprintf(acCount, sizeof(acCount), " (vertices influenced = %d)",
                      static_cast<int>(m_aInfluences[b].size()));
        sLine += acCount;
        pBones->SetString(static_cast<int>(b) + 1, TsgCopyString(sLine.c_str()));
    }
    pTree->SetChild(1, std::move(pBones));
    return pTree;
}

TsgStringTreePtr TsgSkinController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgSkinController>(pObject);
    // The qualified call bypasses virtual dispatch, so expanding this level of a derived object
    // shows this class's part and not the derived override again.
    return pController == nullptr ? nullptr : pController->TsgSkinController::BuildStringTree(bFull);
}
