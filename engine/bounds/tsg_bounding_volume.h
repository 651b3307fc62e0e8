#pragma once

#include <memory>

#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_vector3f.h"

// Abstract bound of one of four kinds, chosen by type number. Volumes are
// plain heap objects owned by their creator, never streamed. The first data
// float doubles as the validity mark: FLT_MAX there means invalid.
class TsgBoundingVolume {
public:
    enum Type { SPHERE = 0, CAPSULE = 1, LOZENGE = 2, BOX = 3, NONE = 4 };

    virtual ~TsgBoundingVolume() = default;

    virtual int GetType() const = 0;
    // Copy, transform and intersection work between volumes of one kind;
    // given another kind the target is left alone and nothing intersects.
    virtual void CopyTo(TsgBoundingVolume& target) const = 0;
    virtual void TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                             float fScale) const = 0;
    virtual bool IsValid() const = 0;
    virtual void Invalidate() = 0;
    virtual bool ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const = 0;
    virtual bool TestIntersection(const TsgBoundingVolume& other) const = 0;

    // A volume of the kind with all data zero; none for NONE, a number
    // outside 0 to 4, or when memory runs out.
    static std::unique_ptr<TsgBoundingVolume> Create(int iType);
    // A volume fitted to the vertices used by the triangles
    // aiTriangleList[iFirst..iLast]; aiTriangles holds three vertex indices
    // per triangle. The out vectors receive the kind's reference point and
    // direction (see each kind). Indices are the caller's to keep in range.
    static std::unique_ptr<TsgBoundingVolume> CreateFromTriangles(int iType, int iVertexCount,
                                                                  const TsgVector3f* pPositions,
                                                                  const int* aiTriangles, int iFirst, int iLast,
                                                                  const int* aiTriangleList, TsgVector3f& vOutPoint,
                                                                  TsgVector3f& vOutDirection);

    using CreateFunction = TsgBoundingVolume* (*)();
    using FitFunction = void (*)(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints,
                                 const unsigned char* pMask, TsgVector3f& vOutPoint, TsgVector3f& vOutDirection);
};
