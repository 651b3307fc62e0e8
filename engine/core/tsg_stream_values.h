/*
 * Reads and writes vectors, quaternions and colours as runs of 32-bit floats. Each write function
 * emits the components in the order its read counterpart takes them, so a pair has to change
 * together or existing records are misread.
 */
#pragma once

#include "engine/core/tsg_stream.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"

// The value types as records store them: f32 components in order
// (quaternions w, x, y, z).
inline TsgVector3f TsgReadVector3f(TsgStream& stream)
{
    // Each component is read in its own statement because order matters: as arguments of one
    // function call, the reads could be evaluated in another order.
    TsgVector3f v;
    v.x = stream.ReadF32();
    v.y = stream.ReadF32();
    v.z = stream.ReadF32();
    return v;
}

inline void TsgWriteVector3f(TsgStream& stream, const TsgVector3f& v)
{
    stream.WriteF32(v.x);
    stream.WriteF32(v.y);
    stream.WriteF32(v.z);
}

inline TsgQuaternionf TsgReadQuaternion(TsgStream& stream)
{
    TsgQuaternionf q;
    q.w = stream.ReadF32();
    q.x = stream.ReadF32();
    q.y = stream.ReadF32();
    q.z = stream.ReadF32();
    return q;
}

inline void TsgWriteQuaternion(TsgStream& stream, const TsgQuaternionf& q)
{
    // The scalar part w leads, then x, y, z: four floats, 16 bytes.
    stream.WriteF32(q.w);
    stream.WriteF32(q.x);
    stream.WriteF32(q.y);
    stream.WriteF32(q.z);
}

inline TsgColorRGB TsgReadColorRGB(TsgStream& stream)
{
    TsgColorRGB c;
    c.r = stream.ReadF32();
    c.g = stream.ReadF32();
    c.b = stream.ReadF32();
    return c;
}

inline void TsgWriteColorRGB(TsgStream& stream, const TsgColorRGB& c)
{
    stream.WriteF32(c.r);
    stream.WriteF32(c.g);
    stream.WriteF32(c.b);
}

// A stored flag: any non-zero byte reads as 1.
inline std::uint8_t TsgReadFlag(TsgStream& stream) { return stream.ReadBool() ? 1 : 0; }
