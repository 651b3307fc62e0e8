#pragma once

#include <cstdint>

class TsgVector2f;
class TsgVector3f;
class TsgColorRGB;
class TsgQuaternionf;

// What a registered field holds, so that a writer can refuse a value of the
// wrong kind or size instead of writing past the field.
enum class TsgFieldKind : std::uint8_t {
    Other = 0,  // not a parameter field
    Byte,       // one byte: a flag 0 or 1
    Int,        // 32-bit integer or enumeration
    Float,
    Vector2f,
    Vector3f,
    ColorRGB,  // address of the red component
    Quaternion,
};

// One entry of an object's extra-data map.
struct TsgExtraData {
    void* m_pAddress = nullptr;
    TsgFieldKind m_eKind = TsgFieldKind::Other;
    std::uint32_t m_uSize = 0;  // bytes at the address
};

// The field kind of a C++ type; unknown types are not fields.
template <class T>
inline constexpr TsgFieldKind TsgFieldKindOf = TsgFieldKind::Other;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<std::uint8_t> = TsgFieldKind::Byte;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<bool> = TsgFieldKind::Byte;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<std::int32_t> = TsgFieldKind::Int;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<std::uint32_t> = TsgFieldKind::Int;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<float> = TsgFieldKind::Float;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<TsgVector2f> = TsgFieldKind::Vector2f;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<TsgVector3f> = TsgFieldKind::Vector3f;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<TsgColorRGB> = TsgFieldKind::ColorRGB;
template <>
inline constexpr TsgFieldKind TsgFieldKindOf<TsgQuaternionf> = TsgFieldKind::Quaternion;

// Whether a value of type T is floats only, so that it may be written over
// a run of float fields starting at its first component.
template <class T>
inline constexpr bool TsgFloatComponents = false;
template <>
inline constexpr bool TsgFloatComponents<TsgVector2f> = true;
template <>
inline constexpr bool TsgFloatComponents<TsgVector3f> = true;
template <>
inline constexpr bool TsgFloatComponents<TsgColorRGB> = true;

// The entry for a field of type T at pField.
template <class T>
TsgExtraData TsgMakeFieldEntry(T* pField)
{
    static_assert(TsgFieldKindOf<T> != TsgFieldKind::Other, "not a parameter field type");
    return {pField, TsgFieldKindOf<T>, static_cast<std::uint32_t>(sizeof(T))};
}
