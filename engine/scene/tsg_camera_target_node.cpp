/*
 * Hands the node's world matrix to the linked camera as its target.
 */
#include "engine/scene/tsg_camera_target_node.h"

void TsgCameraTargetNode::PlaceAttached()
{
    if (m_spLinked) {
        m_spLinked->SetTargetFromMatrix(m_mWorld);
    }
}
