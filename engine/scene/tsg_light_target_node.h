/*
 * Lets the hierarchy steer a light: the one linked here takes its target from this node's world
 * matrix.
 */
#pragma once

#include "engine/cameras_lights/tsg_light.h"
#include "engine/scene/tsg_one_link_node.h"

TSG_TYPE_RECORD(TsgLightTargetNode, TsgNode);

// Aims its light at the node's world position.
class TsgLightTargetNode : public TsgOneLinkNode<TsgLightTargetNode, TsgLight, true> {
public:
    // Without a light the node still works as a group, and PlaceAttached does nothing.
    explicit TsgLightTargetNode(TsgLight* pLight = nullptr, std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1)
        : TsgOneLinkNode(pLight, iQuantity, iGrowBy)
    {
    }

    TsgLight* GetLight() const { return m_spLinked.Get(); }
    void SetLight(TsgLight* pLight) { SetLinked(pLight); }

protected:
    // Reached from TsgNode::FinishUpdate, after the children's updates.
    void PlaceAttached() override;
};

TSG_REGISTER_STREAM_CLASS(TsgLightTargetNode)
