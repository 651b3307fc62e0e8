/*
 * Turns a type number into a new volume, empty or fitted to a selection of triangles. Two tables
 * indexed by that number hold the create and fit functions of the four kinds. For a fitted volume
 * the triangle list is first reduced to a per-vertex mask, which goes to the kind's fit function
 * along with the positions.
 */
#include "engine/bounds/tsg_bounding_volume.h"

#include <new>
#include <vector>

#include "engine/bounds/tsg_box_bound.h"
#include "engine/bounds/tsg_capsule_bound.h"
#include "engine/bounds/tsg_lozenge_bound.h"
#include "engine/bounds/tsg_sphere_bound.h"

namespace {

// Constant-initialised, so they are complete before any start-up code runs
// and every kind is linked in with the dispatchers.
constexpr TsgBoundingVolume::CreateFunction s_aCreate[4] = {
    &TsgSphereBound::CreateEmpty, &TsgCapsuleBound::CreateEmpty, &TsgLozengeBound::CreateEmpty,
    &TsgBoxBound::CreateEmpty};
// Entries follow the order of the Type enum, as in s_aCreate. If the two tables disagreed, a fit
// function would receive a volume of another kind.
constexpr TsgBoundingVolume::FitFunction s_aFit[4] = {&TsgSphereBound::Fit, &TsgCapsuleBound::Fit,
                                                      &TsgLozengeBound::Fit, &TsgBoxBound::Fit};

// NONE (4) fails this test, so it never indexes the four-entry tables.
bool isKind(int iType)
{
    return iType >= TsgBoundingVolume::SPHERE && iType <= TsgBoundingVolume::BOX;
}

} // namespace

std::unique_ptr<TsgBoundingVolume> TsgBoundingVolume::Create(int iType)
{
    if (!isKind(iType)) {
        return nullptr;
    }
    return std::unique_ptr<TsgBoundingVolume>(s_aCreate[iType]());
}

std::unique_ptr<TsgBoundingVolume> TsgBoundingVolume::CreateFromTriangles(int iType, int iVertexCount,
                                                                          const TsgVector3f* pPositions,
                                                                          const int* aiTriangles, int iFirst,
                                                                          int iLast, const int* aiTriangleList,
                                                                          TsgVector3f& vOutPoint,
                                                                          TsgVector3f& vOutDirection)
{
    if (!isKind(iType)) {
        return nullptr;
    }
    std::vector<unsigned char> aMask;
    try {
        aMask.assign(iVertexCount > 0 ? static_cast<size_t>(iVertexCount) : 0u, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Both ends are included, and shared vertices end up with a single mark: triangles 0-1-2 and
    // 2-1-3 mark vertices 0 to 3. If iLast is below iFirst, nothing is marked.
    for (int k = iFirst; k <= iLast; ++k) {
        const int* aiVertex = aiTriangles + 3 * aiTriangleList[k];
        aMask[static_cast<size_t>(aiVertex[0])] = 1;
        aMask[static_cast<size_t>(aiVertex[1])] = 1;
        aMask[static_cast<size_t>(aiVertex[2])] = 1;
    }
    std::unique_ptr<TsgBoundingVolume> pVolume(s_aCreate[iType]());
    if (pVolume == nullptr) {
        return nullptr;
    }
    s_aFit[iType](*pVolume, static_cast<int>(aMask.size()), pPositions, aMask.data(), vOutPoint, vOutDirection);
    return pVolume;
}
