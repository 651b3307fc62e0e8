/*
 * Plain value arithmetic in double precision, with no division, length or normalising; a default
 * vector is zero.
 */
#pragma once

// Double-precision 3D vector of the exact contact tests.
class TsgVector3d {
public:
    constexpr TsgVector3d() = default;
    constexpr TsgVector3d(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}

    constexpr TsgVector3d operator+(const TsgVector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr TsgVector3d operator-(const TsgVector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr TsgVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    // Forwards to the member operator, so both operand orders give the same result.
    friend constexpr TsgVector3d operator*(double s, const TsgVector3d& v) { return v * s; }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
