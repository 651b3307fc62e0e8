#pragma once

#include <cfloat>
#include <vector>

#include "engine/scene/tsg_switch_node.h"

class TsgCamera;

TSG_TYPE_RECORD(TsgDlodNode, TsgSwitchNode);

// A switch whose active child is chosen when drawn, by the distance from
// the camera to a centre: the first slot whose range [min, max) holds it.
// Centre and ranges are in model space and scale with the world scale. Its
// update runs like any node's, every child's included, drawn or not.
class TsgDlodNode : public TsgSwitchNode {
public:
    explicit TsgDlodNode(std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1);

    const TsgTypeRecord* getTypeRecord() const override;
    // Stored distance counts are checked against the bytes left.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Chooses the child for the renderer's camera; the switch's draw then
    // goes on to it.
    void DrawOwn(TsgRenderer* pRenderer) override;
    // Keeps the time, then the node's own world update.
    void UpdateOwn(float fTime) override;

    // The world centre and ranges from the node's world triple as the
    // update placed it, then the slot the camera's distance falls in.
    void SelectLodChild(const TsgCamera* pCamera);
    // Beyond the array, the array grows by the step, and at least to the
    // index + 1.
    void SetMinDistance(std::int32_t iIndex, float fDistance);
    void SetMaxDistance(std::int32_t iIndex, float fDistance);
    void SetRange(std::int32_t iIndex, float fMin, float fMax);

    const TsgVector3f& GetModelCenter() const { return m_vModelCenter; }
    void SetModelCenter(const TsgVector3f& v) { m_vModelCenter = v; }
    const TsgVector3f& GetWorldCenter() const { return m_vWorldCenter; }
    float GetStoredTime() const { return m_fStoredTime; }
    const std::vector<float>& GetMinDistances() const { return m_afMin; }
    const std::vector<float>& GetMaxDistances() const { return m_afMax; }
    const std::vector<float>& GetWorldMinSquared() const { return m_afWorldMinSquared; }
    const std::vector<float>& GetWorldMaxSquared() const { return m_afWorldMaxSquared; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void GrowFor(std::int32_t iIndex, std::vector<float>& aModel, std::vector<float>& aWorld) const;

    float m_fStoredTime = -FLT_MAX;
    TsgVector3f m_vModelCenter;
    TsgVector3f m_vWorldCenter;
    std::vector<float> m_afMin;
    std::vector<float> m_afMax;
    std::vector<float> m_afWorldMinSquared;
    std::vector<float> m_afWorldMaxSquared;
};

TSG_REGISTER_STREAM_CLASS(TsgDlodNode)
