/*
 * Puts three crossed textured quads on each distinct vertex position of the target mesh. The first
 * Build with a mesh has CollectSpikes gather those positions with their summed normals, and each
 * Build with a mesh has Generate rewrite twelve vertices per spike from the mesh's current data.
 * drawEffect then draws the vertex buffer. The spike list and the buffer share one order and size,
 * so they have to be replaced together.
 */
#include "engine/effects/tsg_effect_spikes.h"

#include <cstring>
#include <unordered_map>

#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_renderer.h"

TsgEffectSpikes::TsgEffectSpikes() { RegisterFields(); }

TsgEffectSpikes::~TsgEffectSpikes() = default;

std::span<const TsgEffectField<TsgEffectSpikes>> TsgEffectSpikes::Fields()
{
    using S = TsgEffectSpikes;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_fASizeX, 10240, true, 2, "A size x ="},   {&S::m_fASizeY, 10241, true, 3, "A size y ="},
        {&S::m_bAFlipX, 10242, true, 4, "A flip x ="},   {&S::m_bAFlipY, 10243, true, 5, "A flip y ="},
        {&S::m_fBSizeX, 10244, true, 6, "B size x ="},   {&S::m_fBSizeY, 10245, true, 7, "B size y ="},
        {&S::m_bBFlipX, 10246, true, 8, "B flip x ="},   {&S::m_bBFlipY, 10247, true, 9, "B flip y ="},
        {&S::m_fCSizeX, 10248, true, 10, "C size x ="},  {&S::m_fCSizeY, 10249, true, 11, "C size y ="},
        {&S::m_bCFlipX, 10250, true, 12, "C flip x ="},  {&S::m_bCFlipY, 10251, true, 13, "C flip y ="},
        {&S::m_fAngle, 10252, true, 14, "angle ="},      {&S::m_bSmoothNormals, 10253, true, 15, "smooth normals ="},
    };
    return FIELDS;
}

void TsgEffectSpikes::AddStringLines(TsgStringTree& tree)
{
    tree.SetString(1, TsgFormatUInt(static_cast<unsigned int>(m_aSpikes.size()), "spikes count ="));
}

void TsgEffectSpikes::CollectSpikes(const TsgTriMesh& mesh)
{
    m_aSpikes.clear();
    std::int32_t iPoints = 0;
    const TsgVector3f* pPoints = TsgMeshPositions(mesh, iPoints);
    const TsgVector3f* pNormals = mesh.GetNormals();
    const std::int32_t n = mesh.GetVertexQuantity();
    TsgSmartVector3fDataContainer* pNormalContainer = mesh.GetNormalContainer();
    // The null test on the normals comes before the container's count is read. The list was
    // already cleared, so leaving here means no spikes.
    if (pPoints == nullptr || pNormals == nullptr || n > iPoints || n > pNormalContainer->GetCount()) {
        return;  // a normal for every vertex, or no spikes
    }
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> aBuckets;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t a[3];
        // Positions are compared by their bits: nearly equal points stay separate, and so do 0.0
        // and -0.0.
        std::memcpy(a, &pPoints[i], sizeof a);
        const std::uint64_t uHash = (std::uint64_t{a[0]} * 73856093u) ^ (std::uint64_t{a[1]} * 19349663u) ^
                                    (std::uint64_t{a[2]} * 83492791u);
        std::vector<std::size_t>& aBucket = aBuckets[uHash];
        bool bFound = false;
        // The hash only selects a bucket; the byte comparison decides, so colliding positions
        // still get spikes of their own.
        for (const std::size_t s : aBucket) {
            if (std::memcmp(&pPoints[m_aSpikes[s].m_iFirstVertex], &pPoints[i], sizeof(TsgVector3f)) == 0) {
                // Vertices sharing a position add up their normals: (1, 0, 0) and (0, 1, 0) end up
                // near (0.71, 0.71, 0) after the normalisation below.
                m_aSpikes[s].m_vNormal += pNormals[i];
                bFound = true;
                break;
            }
        }
        if (!bFound) {
            // The size before the push is the index the new spike is about to get.
            aBucket.push_back(m_aSpikes.size());
            m_aSpikes.push_back({i, pNormals[i]});
        }
    }
    for (Spike& spike : m_aSpikes) {
        spike.m_vNormal.Normalize(1e-6f);
    }
}

void TsgEffectSpikes::Generate(const TsgTriMesh& mesh)
{
    std::int32_t iPoints = 0;
    const TsgVector3f* pPoints = TsgMeshPositions(mesh, iPoints);
    TsgSmartVector3fDataContainer* pNormalContainer = mesh.GetNormalContainer();
    const TsgVector3f* pNormals = mesh.GetNormals();
    const std::int32_t iNormals = pNormals != nullptr ? pNormalContainer->GetCount() : 0;
    // Half extents, as the quads are centred on the vertex: a size of 100 reaches 50 each way.
    const float a = m_fASizeX * 0.5f, a2 = m_fASizeY * 0.5f;
    const float b = m_fBSizeX * 0.5f, b2 = m_fBSizeY * 0.5f;
    const float c = m_fCSizeX * 0.5f, c2 = m_fCSizeY * 0.5f;
    TsgT2N3V3* pOut = m_aVertices.data();
    auto st = [](float s, float t, bool bFlipX, bool bFlipY, TsgT2N3V3& v) {
        v.s = bFlipX ? 1.0f - s : s;
        v.t = bFlipY ? 1.0f - t : t;
    };
    for (const Spike& spike : m_aSpikes) {
        const std::int32_t i = spike.m_iFirstVertex;
        // The mesh may have lost vertices since the list was built.
        if (i >= iPoints || (!m_bSmoothNormals && i >= iNormals)) {
            // Twelve zeroed vertices collapse to a point and keep the following spikes at their
            // places in the buffer.
            for (int k = 0; k < 12; ++k) {
                *pOut++ = {};
            }
            continue;
        }
        // Stored normals need not be unit; the spike's extents must not
        // scale with them.
        TsgVector3f N = m_bSmoothNormals ? spike.m_vNormal : pNormals[i];
        N.Normalize();
        const TsgVector3f P = pPoints[i];
        // Perpendicular to N by construction, as N.y * N.x - N.x * N.y is zero. N = (0, 1, 0)
        // gives U = (1, 0, 0) and V = (0, 0, 1).
        TsgVector3f U{N.y, -N.x, 0.0f};
        U.Normalize();
        // A normal along z leaves no x or y part to build U from; the x axis is perpendicular to
        // it and takes over.
        if (U.x == 0.0f && U.y == 0.0f && U.z == 0.0f) {
            U = {1.0f, 0.0f, 0.0f};
        }
        if (m_fAngle != 0.0f) {
            // Turning about N keeps U perpendicular to it. V is derived afterwards, so all three
            // quads turn together.
            U = TsgRotateAbout(U, N, m_fAngle);
        }
        TsgVector3f V = U.Cross(N);
        V.Normalize();

        // Quad A in the order that faces its normal, each corner keeping its
        // texture coordinate.
        const TsgVector3f aA[4] = {P - a * U + a2 * V, P + a * U + a2 * V, P + a * U - a2 * V, P - a * U - a2 * V};
        const float aAst[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const TsgVector3f aB[4] = {P - b * N - b2 * V, P + b * N - b2 * V, P + b * N + b2 * V, P - b * N + b2 * V};
        const TsgVector3f aC[4] = {P - c * U - c2 * N, P + c * U - c2 * N, P + c * U + c2 * N, P - c * U + c2 * N};
        const float aST[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k, ++pOut) {
            pOut->n = N;
            pOut->p = aA[k];
            st(aAst[k][0], aAst[k][1], m_bAFlipX, m_bAFlipY, *pOut);
        }
        for (int k = 0; k < 4; ++k, ++pOut) {
            pOut->n = U;
            pOut->p = aB[k];
            st(aST[k][0], aST[k][1], m_bBFlipX, m_bBFlipY, *pOut);
        }
        for (int k = 0; k < 4; ++k, ++pOut) {
            pOut->n = V;
            pOut->p = aC[k];
            st(aST[k][0], aST[k][1], m_bCFlipX, m_bCFlipY, *pOut);
        }
    }
}

bool TsgEffectSpikes::Build()
{
    TsgTriMesh* pMesh = TsgEffectMeshTarget(*this);
    // Collected once: later changes to the mesh's vertex count do not renew the list, which is why
    // Generate checks each index. Without a mesh the flag stays false and a later call tries
    // again.
    if (!m_bHasBuffer && pMesh != nullptr) {
        CollectSpikes(*pMesh);
        m_aVertices.assign(12 * m_aSpikes.size(), TsgT2N3V3{});
        m_bHasBuffer = true;
    }
    if (pMesh != nullptr) {
        // Regenerated on each call, so changed sizes, flips, angle and moved vertices show in the
        // next draw.
        Generate(*pMesh);
    }
    return m_bHasBuffer;
}

bool TsgEffectSpikes::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer != nullptr && Build()) {
        pRenderer->DrawInterleavedQuads(m_aVertices.data(), static_cast<std::int32_t>(m_aVertices.size()));
    }
    return true;
}
