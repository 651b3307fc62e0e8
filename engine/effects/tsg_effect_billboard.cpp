/*
 * Draws a textured quad at each anchor of the target mesh, oriented from the current model-view
 * matrix. drawEffect fetches the matrix and has Build refill the vertex buffer before handing it
 * to the renderer. Anchors are collected and the buffer sized once, on the first build that finds
 * a mesh; positions and quad corners are computed anew on each later build.
 */
#include "engine/effects/tsg_effect_billboard.h"

#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_renderer.h"

TsgEffectBillboard::TsgEffectBillboard() { RegisterFields(); }

TsgEffectBillboard::~TsgEffectBillboard() = default;

std::span<const TsgEffectField<TsgEffectBillboard>> TsgEffectBillboard::Fields()
{
    using S = TsgEffectBillboard;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_fSizeX, 10240, true, 1, "size x ="},
        {&S::m_fSizeY, 10241, true, 2, "size y ="},
        {&S::m_fAngle, 10242, true, 3, "angle ="},
    };
    return FIELDS;
}

void TsgBuildFacingQuads(const float* m, float fSizeX, float fSizeY, float fAngle, const TsgVector3f* pPoints,
                         std::int32_t iPointCount, std::span<const std::int32_t> aAnchors,
                         const TsgVector3f& vOffset, TsgT2N3V3* pOut)
{
    TsgVector3f R, U, N;
    TsgCameraBasis(m, fAngle, true, R, U, N);
    // Half sizes, because corners lie on both sides of the anchor: a size of 4 reaches 2 each way.
    const TsgVector3f Vr = R * (fSizeX * 0.5f);
    const TsgVector3f Vu = U * (fSizeY * 0.5f);
    for (const std::int32_t iAnchor : aAnchors) {
        // An anchor of -1 stands for the local origin. Other out-of-range anchors still write four
        // zeroed vertices, a quad with no area, so each anchor keeps its four places in the
        // buffer.
        if (iAnchor >= iPointCount || iAnchor < -1) {
            for (int k = 0; k < 4; ++k) {
                *pOut++ = {};
            }
            continue;
        }
        const TsgVector3f P = (iAnchor < 0 ? TsgVector3f{} : pPoints[iAnchor]) + vOffset;
        *pOut++ = {0.0f, 0.0f, N, P - Vr - Vu};
        *pOut++ = {1.0f, 0.0f, N, P + Vr - Vu};
        *pOut++ = {1.0f, 1.0f, N, P + Vr + Vu};
        *pOut++ = {0.0f, 1.0f, N, P - Vr + Vu};
    }
}

bool TsgEffectBillboard::Build(const float* m)
{
    TsgTriMesh* pMesh = TsgEffectMeshTarget(*this);
    if (!m_bHasBuffer && pMesh != nullptr) {
        TsgCollectAnchors(*pMesh, m_aAnchors);
        m_aVertices.assign(4 * m_aAnchors.size(), TsgT2N3V3{});
        m_bHasBuffer = true;
    }
    if (pMesh != nullptr) {
        std::int32_t iCount = 0;
        const TsgVector3f* pPoints = TsgMeshPositions(*pMesh, iCount);
        TsgBuildFacingQuads(m, m_fSizeX, m_fSizeY, m_fAngle, pPoints, iCount, m_aAnchors, {}, m_aVertices.data());
    }
    // Stays true once a buffer exists, so if the mesh is later absent the quads of the last build
    // are drawn again.
    return m_bHasBuffer;
}

bool TsgEffectBillboard::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return true;
    }
    float m[16];
    pRenderer->GetModelViewMatrix(m);
    if (Build(m)) {
        pRenderer->DrawInterleavedQuads(m_aVertices.data(), static_cast<std::int32_t>(m_aVertices.size()));
    }
    return true;
}
