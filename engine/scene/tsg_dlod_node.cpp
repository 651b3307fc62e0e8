/*
 * Picks at draw time which child of a switch is drawn, from the camera's distance to a centre.
 * Model ranges are set or loaded; SelectLodChild turns them into squared world ranges on each draw
 * and compares them with the squared distance, so no square root is needed. The world lists shadow
 * the model lists and must have the same sizes. Placement has to run before the draw, because the
 * centre and ranges use the node's world values.
 */
#include "engine/scene/tsg_dlod_node.h"

#include <algorithm>
#include <cmath>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"

TsgDlodNode::TsgDlodNode(std::int32_t iQuantity, std::int32_t iGrowBy) : TsgSwitchNode(iQuantity, iGrowBy)
{
    // A negative quantity counts as 0. Fresh ranges are [0, 0), which hold no distance, so a slot
    // stays unchosen until its range is set.
    const std::size_t uSize = static_cast<std::size_t>(iQuantity > 0 ? iQuantity : 0);
    m_afMin.assign(uSize, 0.0f);
    m_afMax.assign(uSize, 0.0f);
    m_afWorldMinSquared.assign(uSize, 0.0f);
    m_afWorldMaxSquared.assign(uSize, 0.0f);
}

const TsgTypeRecord* TsgDlodNode::getTypeRecord() const { return &TsgTypeOf<TsgDlodNode>; }

void TsgDlodNode::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgSwitchNode::Load(stream, pLink);
    m_vModelCenter.x = stream.ReadF32();
    m_vModelCenter.y = stream.ReadF32();
    m_vModelCenter.z = stream.ReadF32();
    auto readList = [&](std::vector<float>& aModel, std::vector<float>& aWorld) {
        const std::int32_t iCount = stream.ReadCount(4);
        // The world list is sized with the model list but not read: it is recomputed on the next
        // selection.
        aModel.assign(static_cast<std::size_t>(iCount), 0.0f);
        aWorld.assign(static_cast<std::size_t>(iCount), 0.0f);
        for (float& f : aModel) {
            f = stream.ReadF32();
        }
    };
    readList(m_afMin, m_afWorldMinSquared);
    readList(m_afMax, m_afWorldMaxSquared);
    m_fStoredTime = -FLT_MAX;
}

void TsgDlodNode::Save(TsgStream& stream) const
{
    TsgSwitchNode::Save(stream);
    stream.WriteF32(m_vModelCenter.x);
    stream.WriteF32(m_vModelCenter.y);
    stream.WriteF32(m_vModelCenter.z);
    for (const std::vector<float>* pList : {&m_afMin, &m_afMax}) {
        stream.WriteI32(static_cast<std::int32_t>(pList->size()));
        for (float f : *pList) {
            stream.WriteF32(f);
        }
    }
}

std::size_t TsgDlodNode::GetStreamedSize() const
{
    // The centre takes 12 of the 24 bytes and the two counts 8; each distance adds 4.
    return TsgNode::GetStreamedSize() + 24 + 4 * (m_afMin.size() + m_afMax.size());
}

std::size_t TsgDlodNode::GetHeapSize() const
{
    return TsgSwitchNode::GetHeapSize() + (sizeof(TsgDlodNode) - sizeof(TsgSwitchNode)) +
           sizeof(float) * (m_afMin.size() + m_afMax.size() + m_afWorldMinSquared.size() + m_afWorldMaxSquared.size());
}

TsgStringTreePtr TsgDlodNode::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgDlodNode::ExpandStringTree, this, &TsgTypeOf<TsgDlodNode>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgDlodNode>.GetName(), GetName()));
    pTree->SetChild(0, TsgSwitchNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgDlodNode::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgDlodNode>(pObject);
    return pNode == nullptr ? nullptr : pNode->TsgDlodNode::BuildStringTree(bFull);
}

void TsgDlodNode::UpdateOwn(float fTime)
{
    m_fStoredTime = fTime;
    TsgSwitchNode::UpdateOwn(fTime);
}

// The walk calls this before it asks the node what to pass on, so the choice applies to the same
// draw.
void TsgDlodNode::DrawOwn(TsgRenderer* pRenderer) { SelectLodChild(pRenderer->GetCamera()); }

void TsgDlodNode::SelectLodChild(const TsgCamera* pCamera)
{
    // With translation (10,0,0), scale 2, no rotation and model centre (1,0,0) the world centre is
    // (12,0,0).
    m_vWorldCenter = m_vWorldTranslate + m_fWorldScale * (m_mWorldRotate * m_vModelCenter);

    // A distance is never below 0: an end at or below 0 (-inf included)
    // squares to 0, not to the square of its size, so [-inf, inf) holds
    // every distance and [-10, 0) none. A NaN end stays NaN: no distance.
    const float fScale = std::fabs(m_fWorldScale);
    const auto squared = [fScale](float fEnd) {
        // A mirrored scale must not turn a range around: scale -2 makes [1, 5) into [2, 10),
        // stored as 4 and 100.
        const float fWorld = fScale * fEnd;
        return fWorld <= 0.0f ? 0.0f : fWorld * fWorld;
    };
    for (std::size_t i = 0; i < m_afMin.size(); ++i) {
        m_afWorldMinSquared[i] = squared(m_afMin[i]);
    }
    for (std::size_t i = 0; i < m_afMax.size(); ++i) {
        m_afWorldMaxSquared[i] = squared(m_afMax[i]);
    }

    // Cleared first, so with no camera or no fitting range nothing stays active from an earlier
    // draw.
    SetActiveChild(SN_INVALID_CHILD);
    if (pCamera == nullptr || GetQuantity() == 0) {
        return;
    }
    const TsgVector3f vDiff = m_vWorldCenter - pCamera->GetLocation();
    const float fDistanceSquared = vDiff.Dot(vDiff);
    // A stream may carry fewer ranges than slots: a slot without both ends
    // cannot be chosen.
    const std::size_t uSlots = std::min({static_cast<std::size_t>(GetQuantity()), m_afWorldMinSquared.size(),
                                          m_afWorldMaxSquared.size()});
    for (std::size_t j = 0; j < uSlots; ++j) {
        // Half-open ranges meet without overlap: with [0, 10) and [10, 50), a distance of 10
        // squares to 100 and picks the second. Where ranges overlap, the lower slot wins.
        if (m_afWorldMinSquared[j] <= fDistanceSquared && fDistanceSquared < m_afWorldMaxSquared[j]) {
            SetActiveChild(static_cast<std::int32_t>(j));
            return;
        }
    }
}

void TsgDlodNode::GrowFor(std::int32_t iIndex, std::vector<float>& aModel, std::vector<float>& aWorld) const
{
    const std::size_t uIndex = static_cast<std::size_t>(iIndex);
    if (uIndex < aModel.size()) {
        return;
    }
    const std::size_t uStep = static_cast<std::size_t>(GetGrowBy() > 0 ? GetGrowBy() : 0);
    // With size 4 and step 2, index 4 gives 6 slots and index 9 gives 10.
    const std::size_t uSize = std::max(aModel.size() + uStep, uIndex + 1);
    aModel.resize(uSize, 0.0f);
    aWorld.resize(uSize, 0.0f);
}

void TsgDlodNode::SetMinDistance(std::int32_t iIndex, float fDistance)
{
    if (iIndex < 0) {
        return;
    }
    GrowFor(iIndex, m_afMin, m_afWorldMinSquared);
    m_afMin[static_cast<std::size_t>(iIndex)] = fDistance;
}

void TsgDlodNode::SetMaxDistance(std::int32_t iIndex, float fDistance)
{
    if (iIndex < 0) {
        return;
    }
    GrowFor(iIndex, m_afMax, m_afWorldMaxSquared);
    m_afMax[static_cast<std::size_t>(iIndex)] = fDistance;
}

void TsgDlodNode::SetRange(std::int32_t iIndex, float fMin, float fMax)
{
    // The two ends grow their own lists; a negative index is ignored by both.
    SetMinDistance(iIndex, fMin);
    SetMaxDistance(iIndex, fMax);
}
