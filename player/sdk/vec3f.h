/*
 * Holds three floats and compares them exactly, without a tolerance, so a NaN component makes a
 * vector unequal even to itself.
 */
#pragma once

// The player's 3D float vector.
class Vec3fC {
public:
    Vec3fC(float x, float y, float z) : x(x), y(y), z(z) {}
    Vec3fC(const Vec3fC&) = default;
    Vec3fC& operator=(const Vec3fC&) = default;
    virtual ~Vec3fC() = default;

    bool operator==(const Vec3fC& other) const
    {
        return x == other.x && y == other.y && z == other.z;
    }

    float x;
    float y;
    float z;
};
