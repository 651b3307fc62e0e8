#pragma once

#include "engine/cameras_lights/tsg_light.h"
#include "engine/scene/tsg_one_link_node.h"

TSG_TYPE_RECORD(TsgLightNode, TsgNode);

// Places its light with the node's offset world matrix; its update then
// runs the light's controllers.
class TsgLightNode : public TsgOneLinkNode<TsgLightNode, TsgLight, true> {
public:
    explicit TsgLightNode(TsgLight* pLight = nullptr, std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1)
        : TsgOneLinkNode(pLight, iQuantity, iGrowBy)
    {
    }

    // The placement of the light, then its controllers.
    void FinishUpdate(float fTime) override;

    TsgLight* GetLight() const { return m_spLinked.Get(); }
    void SetLight(TsgLight* pLight) { SetLinked(pLight); }

protected:
    void PlaceAttached() override;
};

TSG_REGISTER_STREAM_CLASS(TsgLightNode)
