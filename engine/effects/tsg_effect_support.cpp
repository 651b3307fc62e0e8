/*
 * Helpers for effects that work from a mesh or face the camera. They read vertex positions, reduce
 * them to one index per distinct position, build a view-aligned basis and fetch a material colour.
 * They keep no state between calls and write results into the caller's arguments.
 * TsgCollectAnchors builds on TsgMeshPositions, and TsgCameraBasis on TsgRotateAbout.
 */
#include "engine/effects/tsg_effect_support.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_material_state.h"

TsgTriMesh* TsgEffectMeshTarget(const TsgEffectState& effect) { return effect.GetTarget<TsgTriMesh>(); }

const TsgVector3f* TsgMeshPositions(const TsgTriMesh& mesh, std::int32_t& iCount)
{
    TsgSmartVector3fDataContainer* pVertices = mesh.GetVertexContainer();
    if (pVertices == nullptr || pVertices->GetCount() == 0) {
        iCount = 0;
        return nullptr;
    }
    iCount = pVertices->GetCount();
    return pVertices->GetArray().data();
}

namespace {

// The raw bits of a position's three floats. Comparing bits makes equality exact and lets a NaN
// match an identical NaN, which a float comparison would not.
struct BitKey {
    std::uint32_t a[3];
    bool operator==(const BitKey& o) const { return a[0] == o.a[0] && a[1] == o.a[1] && a[2] == o.a[2]; }
};
struct BitKeyHash {
    std::size_t operator()(const BitKey& k) const
    {
        // Collisions cost only time, because operator== still decides whether two keys match.
        return (static_cast<std::size_t>(k.a[0]) * 73856093u) ^ (static_cast<std::size_t>(k.a[1]) * 19349663u) ^
               (static_cast<std::size_t>(k.a[2]) * 83492791u);
    }
};

}  // namespace

void TsgCollectAnchors(const TsgTriMesh& mesh, std::vector<std::int32_t>& aAnchors)
{
    aAnchors.clear();
    std::int32_t iCount = 0;
    const TsgVector3f* pPoints = TsgMeshPositions(mesh, iCount);
    // Taking the smaller count keeps every anchor within the position array; an empty mesh gives 0
    // and the loop is skipped.
    const std::int32_t n = std::min(mesh.GetVertexQuantity(), iCount);
    // First match in list order is the same as the first vertex seen with
    // that bit pattern, so a map keeps the one-off pass linear.
    std::unordered_map<BitKey, std::int32_t, BitKeyHash> aSeen;
    for (std::int32_t i = 0; i < n; ++i) {
        BitKey key;
        std::memcpy(key.a, &pPoints[i], sizeof key.a);
        // emplace succeeds only for a new key, so positions P, Q, P, S yield the anchors 0, 1, 3.
        if (aSeen.emplace(key, i).second) {
            aAnchors.push_back(i);
        }
    }
}

TsgVector3f TsgRotateAbout(const TsgVector3f& v, const TsgVector3f& axis, float fDegrees)
{
    // A quaternion takes half the angle: 90 degrees gives h of about 0.785.
    const float h = static_cast<float>(fDegrees * 0.01745329252 * 0.5);
    const float s = std::sin(h);
    const TsgQuaternionf q(std::cos(h), axis.x * s, axis.y * s, axis.z * s);
    return q.ToRotationMatrix() * v;
}

void TsgCameraBasis(const float* m, float fAngle, bool bUnitNormal, TsgVector3f& R, TsgVector3f& U, TsgVector3f& N)
{
    // The first two rows of the matrix's upper 3x3 part, which sit four elements apart in
    // column-major order. Any scale in the matrix stays in R and U.
    R = {m[0], m[4], m[8]};
    U = {m[1], m[5], m[9]};
    // N is computed before the turn because both rotations use it as their axis.
    N = bUnitNormal ? R.UnitCross(U) : R.Cross(U);
    if (fAngle != 0.0f) {
        R = TsgRotateAbout(R, N, fAngle);
        U = TsgRotateAbout(U, N, fAngle);
    }
}

bool TsgMaterialDiffuse(TsgSpatial* pSpatial, TsgColorRGB& kColor)
{
    // On each false return kColor is left untouched, so a caller can preset its fallback colour.
    if (pSpatial == nullptr) {
        return false;
    }
    TsgSmartPointer<TsgRenderState> spState = pSpatial->GetRenderState(TsgRenderState::MATERIAL);
    auto* pMaterial = TsgObject::CastTo<TsgMaterialState>(spState.Get());
    if (pMaterial == nullptr) {
        return false;
    }
    kColor = pMaterial->GetDiffuse();
    return true;
}
