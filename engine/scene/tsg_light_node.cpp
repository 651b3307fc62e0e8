#include "engine/scene/tsg_light_node.h"

void TsgLightNode::UpdateWorldTransform(float fTime)
{
    TsgNode::UpdateWorldTransform(fTime);
    if (m_spLinked) {
        m_spLinked->UpdateControllers(fTime);
    }
}

void TsgLightNode::PlaceAttached()
{
    if (m_spLinked) {
        m_spLinked->SetFromMatrix(m_mOffsetWorld);
    }
}
