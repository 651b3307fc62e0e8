#pragma once

#include <cfloat>

#include "engine/scene/tsg_node.h"

// A node that turns its model +z axis about its y axis towards the camera
// when drawn. Its world update only keeps the time; its own time updates
// and controllers, the turn and the children's world updates (with that
// time) happen at draw time.
class TsgBillboardNode : public TsgNode {
public:
    explicit TsgBillboardNode(std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1) : TsgNode(iQuantity, iGrowBy) {}

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    // Runs its time updates and controllers at the kept time, turns towards
    // the renderer's camera, then draws the children.
    void Draw(TsgRenderer* pRenderer) override;
    // Keeps the time and merges the children's bounds of the last draw.
    void UpdateWorldTransform(float fTime) override;

    // The turn and the children's update; nothing of either when the
    // camera is straight above or below the model's origin.
    void FaceCamera(const TsgCamera* pCamera);
    float GetStoredTime() const { return m_fStoredTime; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    float m_fStoredTime = -FLT_MAX;
};

TSG_REGISTER_STREAM_CLASS(TsgBillboardNode)
