#pragma once

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_one_link_node.h"

TSG_TYPE_RECORD(TsgCameraNode, TsgNode);

// Places its camera: after its own world update the camera takes its frame
// from the node's world matrix with the offset transform applied.
class TsgCameraNode : public TsgOneLinkNode<TsgCameraNode, TsgCamera, true> {
public:
    explicit TsgCameraNode(TsgCamera* pCamera = nullptr, std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1)
        : TsgOneLinkNode(pCamera, iQuantity, iGrowBy)
    {
    }

    // The world matrix composed with the offset transform, computed anew.
    TsgMatrix4f GetCameraMatrix() const;

    TsgCamera* GetCamera() const { return m_spLinked.Get(); }
    void SetCamera(TsgCamera* pCamera) { SetLinked(pCamera); }

protected:
    void PlaceAttached() override;
};

TSG_REGISTER_STREAM_CLASS(TsgCameraNode)
