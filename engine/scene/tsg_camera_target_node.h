#pragma once

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_one_link_node.h"

TSG_TYPE_RECORD(TsgCameraTargetNode, TsgNode);

// Aims its camera: the camera's target point (and, for a TARGET camera,
// its direction) follows the node's world matrix.
class TsgCameraTargetNode : public TsgOneLinkNode<TsgCameraTargetNode, TsgCamera, false> {
public:
    explicit TsgCameraTargetNode(TsgCamera* pCamera = nullptr, std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1)
        : TsgOneLinkNode(pCamera, iQuantity, iGrowBy)
    {
    }

    TsgCamera* GetCamera() const { return m_spLinked.Get(); }
    void SetCamera(TsgCamera* pCamera) { SetLinked(pCamera); }

protected:
    void PlaceAttached() override;
};

TSG_REGISTER_STREAM_CLASS(TsgCameraTargetNode)
