#pragma once

// Single-precision 3D vector: points, directions and normals.
class TsgVector3f {
public:
    constexpr TsgVector3f() = default;
    constexpr TsgVector3f(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    constexpr TsgVector3f operator+(const TsgVector3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr TsgVector3f operator-(const TsgVector3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr TsgVector3f operator*(float s) const { return {x * s, y * s, z * s}; }
    friend constexpr TsgVector3f operator*(float s, const TsgVector3f& v) { return v * s; }
    constexpr TsgVector3f& operator+=(const TsgVector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr TsgVector3f& operator-=(const TsgVector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr TsgVector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    // Division by exactly 0 gives FLT_MAX in every component.
    TsgVector3f operator/(float s) const;
    TsgVector3f& operator/=(float s);

    constexpr float Dot(const TsgVector3f& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr TsgVector3f Cross(const TsgVector3f& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float Length() const;

    // Divides by the length when it exceeds FLT_EPSILON and answers it;
    // otherwise the vector becomes zero and 0 is answered.
    float Normalize();
    // Divides by the length when it exceeds the tolerance and answers it;
    // otherwise leaves the vector alone and answers 0.
    float Normalize(float fTolerance);
    // this x other, normalised (zero when too short).
    TsgVector3f UnitCross(const TsgVector3f& o) const;

    // u and v complete w to a right-handed orthonormal basis; w is
    // normalised in place first unless bUnitW says it already is.
    static void GenerateOrthonormalBasis(TsgVector3f& u, TsgVector3f& v, TsgVector3f& w, bool bUnitW);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
