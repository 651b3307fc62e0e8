#pragma once

#include <cfloat>

#include "engine/scene/tsg_node.h"

class TsgCamera;

TSG_TYPE_RECORD(TsgBillboardNode, TsgNode);

// A node that turns its model +z axis about its y axis towards the camera
// when drawn. Its update runs like any node's, once per frame time, placing
// itself with the turn of its last draw; the draw turns it towards the
// renderer's camera and places the subtree again, running no controller, so
// a second draw of the frame changes nothing more.
class TsgBillboardNode : public TsgNode {
public:
    explicit TsgBillboardNode(std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1) : TsgNode(iQuantity, iGrowBy) {}

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    // Turns towards the renderer's camera; the draw then goes on to the
    // children.
    void DrawOwn(TsgRenderer* pRenderer) override;
    // Keeps the time, then the node's own world update.
    void UpdateOwn(float fTime) override;
    // A placement goes on to the children only from the billboard's own
    // (FaceCamera).
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;
    // Itself alone: its own draw places its subtree, so a placement from
    // above reaches each spatial of nested billboards once.
    void PlaceInWorld() override;

    // The turn, then the node and its subtree placed with it; when the
    // camera is straight above or below the model's origin, the last turn
    // stays.
    void FaceCamera(const TsgCamera* pCamera);
    float GetStoredTime() const { return m_fStoredTime; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // The world forms with the turn after the local rotation.
    void PlaceSelf() override;

private:
    float m_fStoredTime = -FLT_MAX;
    // The last draw's turn in model space.
    TsgMatrix3f m_mTurn = TsgMatrix3f::Identity();
};

TSG_REGISTER_STREAM_CLASS(TsgBillboardNode)
