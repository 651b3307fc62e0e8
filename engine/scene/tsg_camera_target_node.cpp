#include "engine/scene/tsg_camera_target_node.h"

void TsgCameraTargetNode::UpdateWorldTransform(float fTime)
{
    TsgNode::UpdateWorldTransform(fTime);
    if (m_spLinked) {
        m_spLinked->SetTargetFromMatrix(m_mWorld);
    }
}
