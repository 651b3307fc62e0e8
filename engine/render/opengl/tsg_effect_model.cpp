/*
 * Draws an effect's target mesh with OpenGL element calls, relying on the vertex arrays that the
 * mesh draw has already set. The mesh's own record of drawable triangles decides whether its full
 * index container or a reduced list is used.
 */
#include "engine/render/opengl/tsg_effect_model.h"

#include <GL/glew.h>

#include <cstring>

#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"

TsgEffectModel::~TsgEffectModel() = default;

const TsgTypeRecord* TsgEffectModel::getTypeRecord() const { return &TsgTypeOf<TsgEffectModel>; }

bool TsgEffectModel::drawEffect(TsgRenderer* pRenderer)
{
    // Without a renderer nothing is drawn, yet the result is still true.
    if (pRenderer != nullptr) {
        DrawMesh(GetTargetObject());
    }
    return true;
}

void TsgEffectModel::DrawMesh(TsgObject* pTarget)
{
    auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pTarget);
    if (pMesh == nullptr) {
        return;
    }
    // The mesh decides which triangles there are to draw: OpenGL would read
    // on past the index array, or past the arrays the mesh draw pointed at
    // for its drawn vertices.
    const TsgTriMesh::DrawnTriangles& drawn = pMesh->GetDrawnTriangles();
    if (drawn.GetCount() == 0) {
        return;
    }
    // The reduced list is drawn as separate triangles even for a strip mesh, so two triangles take
    // 6 indices.
    if (!drawn.IsWhole()) {
        // From memory: no index buffer is bound outside a draw.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(drawn.GetIndices().size()), GL_UNSIGNED_INT,
                       drawn.GetIndices().data());
        return;
    }
    TsgSmartIntDataContainer* pIndices = pMesh->GetIndexContainer();
    // Six indices make 4 triangles as a strip but 2 as a list.
    const GLenum eMode = pMesh->GetPrimitiveType() == TsgTriMesh::TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    pIndices->BindBuffer(TsgOpenGLBufferObjects());
    glDrawElements(eMode, static_cast<GLsizei>(pMesh->GetDrawnIndexCount()), GL_UNSIGNED_INT,
                   pIndices->GetDrawPointer());
    // Left bound, the buffer would make OpenGL read the memory address in the branch above as an
    // offset into it.
    pIndices->UnbindBuffer(TsgOpenGLBufferObjects());
}

std::size_t TsgEffectModel::GetHeapSize() const
{
    const char* sName = GetName();
    // The extra byte is the terminator: a four-letter name adds 5.
    return sizeof(TsgEffectModel) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgEffectModel::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgEffectModel::ExpandStringTree, this, &TsgTypeOf<TsgEffectModel>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgEffectModel>.GetName(), GetName()));
    pTree->SetChild(0, TsgEffectState::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgEffectModel::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pEffect = TsgObject::CastTo<TsgEffectModel>(pObject);
    return pEffect == nullptr ? nullptr : pEffect->TsgEffectModel::BuildStringTree(bFull);
}
