/*
 * Issues the indexed draw call for a mesh whose vertex arrays are already set up, with the index
 * buffer bound from before the draw pointer is fetched until after the call.
 */
#include "engine/effects/tsg_mesh_draw.h"

#include <GL/glew.h>

#include "engine/geometry/tsg_tri_mesh.h"

void TsgDrawTargetMesh(TsgObject* pTarget)
{
    auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pTarget);
    if (pMesh == nullptr || pMesh->GetTriangleQuantity() <= 0) {
        return;
    }
    TsgSmartIntDataContainer* pIndices = pMesh->GetIndexContainer();
    if (pIndices == nullptr) {
        return;
    }
    const std::int64_t iTriangles = pMesh->GetTriangleQuantity();
    const std::int64_t iIndices = static_cast<std::int64_t>(pIndices->GetCount());
    pIndices->BindBuffer();
    // Four triangles need 12 indices as a list but 6 as a strip. With too few, nothing is drawn
    // and the buffer is still unbound.
    if (pMesh->GetPrimitiveType() == TsgTriMesh::TRIANGLES && 3 * iTriangles <= iIndices) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * iTriangles), GL_UNSIGNED_INT, pIndices->GetDrawPointer());
    } else if (pMesh->GetPrimitiveType() == TsgTriMesh::TRIANGLE_STRIP && iTriangles + 2 <= iIndices) {
        glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(iTriangles + 2), GL_UNSIGNED_INT,
                       pIndices->GetDrawPointer());
    }
    pIndices->UnbindBuffer();
}
