/*
 * Turns values into newly allocated texts for the debug trees. The functions end in formatText,
 * which measures the result before allocating it. Scalars are formatted together with their label
 * in one step, while floats, vectors, colours and matrices first become a text of their own that
 * labelled then joins to the label. Null strings are shown as "(null)".
 */
#include <cfloat>
#include <cstdarg>
#include <cstdio>

#include "engine/core/tsg_string_tree.h"

namespace {

// Passing a null pointer for %s is undefined, so string arguments that may be null go through
// here.
const char* orNull(const char* s)
{
    return s != nullptr ? s : "(null)";
}

// Formats into a new text of exactly the needed length.
__attribute__((format(printf, 1, 2))) TsgText formatText(const char* sFormat, ...)
{
    std::va_list args;
    va_start(args, sFormat);
    std::va_list measure;
    // The first vsnprintf uses up the list it is given, so measuring works on a copy and leaves
    // args for the real formatting.
    va_copy(measure, args);
    const int iLength = std::vsnprintf(nullptr, 0, sFormat, measure);
    va_end(measure);
    // A formatting error yields an empty, terminated text instead of a null pointer, so callers
    // can use get() as a string.
    if (iLength < 0) {
        va_end(args);
        return TsgText(new char[1]{});
    }
    // vsnprintf's answer leaves out the terminator: "x 12" measures 4 and takes 5 bytes.
    const size_t uSize = static_cast<size_t>(iLength) + 1;
    TsgText text(new char[uSize]);
    std::vsnprintf(text.get(), uSize, sFormat, args);
    va_end(args);
    return text;
}

// The value must hold a text, as it is passed to %s without a null check; formatText's results
// meet this.
TsgText labelled(const char* sLabel, const TsgText& value)
{
    return formatText("%s %s", orNull(sLabel), value.get());
}

} // namespace

TsgText TsgCopyString(const char* sText)
{
    return formatText("%s", orNull(sText));
}

TsgText TsgFormatTypeName(const char* sTypeName, const char* sObjectName)
{
    // A null object name drops the brackets. An empty one does not: it gives "name <>".
    if (sObjectName == nullptr) {
        return formatText("%s", orNull(sTypeName));
    }
    return formatText("%s <%s>", orNull(sTypeName), sObjectName);
}

TsgText TsgFormatPointer(const void* pValue, const char* sLabel)
{
    // The look of %p is up to the C library, so the text can differ between platforms.
    return formatText("%s %p", orNull(sLabel), pValue);
}

TsgText TsgFormatUInt(unsigned int uValue, const char* sLabel)
{
    return formatText("%s %u", orNull(sLabel), uValue);
}

TsgText TsgFormatInt(int iValue, const char* sLabel)
{
    return formatText("%s %d", orNull(sLabel), iValue);
}

TsgText TsgFormatULong(unsigned long uValue, const char* sLabel)
{
    return formatText("%s %lu", orNull(sLabel), uValue);
}

TsgText TsgFormatLong(long iValue, const char* sLabel)
{
    return formatText("%s %ld", orNull(sLabel), iValue);
}

TsgText TsgFormatUShort(std::uint16_t uValue, const char* sLabel)
{
    return formatText("%s %hu", orNull(sLabel), uValue);
}

TsgText TsgFormatShort(std::int16_t iValue, const char* sLabel)
{
    return formatText("%s %hd", orNull(sLabel), iValue);
}

TsgText TsgFormatUByte(std::uint8_t uValue, const char* sLabel)
{
    // Widened so that the byte prints as a number: 65 gives "65", not "A".
    return formatText("%s %u", orNull(sLabel), static_cast<unsigned int>(uValue));
}

TsgText TsgFormatChar(const char* sLabel, char cValue)
{
    return formatText("%s %c", orNull(sLabel), cValue);
}

TsgText TsgFormatBool(bool bValue, const char* sLabel)
{
    // Both formats take exactly one %s, so the single argument fits whichever is chosen.
    return formatText(bValue ? "%s true" : "%s false", orNull(sLabel));
}

TsgText TsgFormatString(const char* sLabel, const char* sText)
{
    return formatText("%s %s", orNull(sLabel), orNull(sText));
}

TsgText TsgFormatListItem(int iIndex, std::span<const char* const> aTable, const char* sLabel)
{
    // The index is a stored mode read from outside data: never trust it.
    if (iIndex < 0 || static_cast<size_t>(iIndex) >= aTable.size()) {
        // With a table of 3 entries, index 3 or -1 ends here and shows "3" or "-1" after the
        // label. The sign is tested first because the cast would turn a negative index into a huge
        // one.
        return formatText("%s %d", orNull(sLabel), iIndex);
    }
    return formatText("%s %s", orNull(sLabel), orNull(aTable[static_cast<size_t>(iIndex)]));
}

TsgText TsgFormatFloatText(float fValue)
{
    // The limit itself counts as infinite, so -FLT_MAX and a true negative infinity give the same
    // text. NaN fails both comparisons and goes to %f.
    if (fValue <= -FLT_MAX) {
        return TsgCopyString("-INFINITY");
    }
    if (fValue >= FLT_MAX) {
        return TsgCopyString("INFINITY");
    }
    return formatText("%f", static_cast<double>(fValue));
}

TsgText TsgFormatDoubleText(double dValue)
{
    // Same rule as for floats but with the limits of double, so a value of FLT_MAX passed here
    // prints as digits.
    if (dValue <= -DBL_MAX) {
        return TsgCopyString("-INFINITY");
    }
    if (dValue >= DBL_MAX) {
        return TsgCopyString("INFINITY");
    }
    return formatText("%f", dValue);
}

TsgText TsgFormatFloat(const char* sLabel, float fValue)
{
    return labelled(sLabel, TsgFormatFloatText(fValue));
}

TsgText TsgFormatDouble(const char* sLabel, double dValue)
{
    return labelled(sLabel, TsgFormatDoubleText(dValue));
}

TsgText TsgFormatVector2f(const TsgVector2f& v, const char* sLabel)
{
    // The component texts are held in locals because formatText gets raw pointers into them. A
    // vector of 1 and FLT_MAX gives "(x: 1.000000, y: INFINITY)".
    const TsgText x = TsgFormatFloatText(v.x);
    const TsgText y = TsgFormatFloatText(v.y);
    return labelled(sLabel, formatText("(x: %s, y: %s)", x.get(), y.get()));
}

TsgText TsgFormatVector3f(const TsgVector3f& v, const char* sLabel)
{
    const TsgText x = TsgFormatFloatText(v.x);
    const TsgText y = TsgFormatFloatText(v.y);
    const TsgText z = TsgFormatFloatText(v.z);
    return labelled(sLabel, formatText("(x: %s, y: %s, z: %s)", x.get(), y.get(), z.get()));
}

TsgText TsgFormatSphere(const TsgVector3f& centre, float fRadius, const char* sLabel)
{
    const TsgText x = TsgFormatFloatText(centre.x);
    const TsgText y = TsgFormatFloatText(centre.y);
    const TsgText z = TsgFormatFloatText(centre.z);
    // The radius follows the same limit rule as the centre, so a sphere of radius FLT_MAX shows
    // "r: INFINITY".
    const TsgText r = TsgFormatFloatText(fRadius);
    return labelled(sLabel, formatText("(x: %s, y: %s, z: %s, r: %s)", x.get(), y.get(), z.get(), r.get()));
}

TsgText TsgFormatQuaternion(const TsgQuaternionf& q, const char* sLabel)
{
    // Three decimals, w first. The components skip TsgFormatFloatText, so a huge value prints as
    // digits here.
    return labelled(sLabel, formatText("(w: %.3f, x: %.3f, y: %.3f, z: %.3f)", static_cast<double>(q.w),
                                       static_cast<double>(q.x), static_cast<double>(q.y),
                                       static_cast<double>(q.z)));
}

TsgText TsgFormatColorRGB(const TsgColorRGB& c, const char* sLabel)
{
    return labelled(sLabel, formatText("(r: %f, g: %f, b: %f)", static_cast<double>(c.r),
                                       static_cast<double>(c.g), static_cast<double>(c.b)));
}

TsgText TsgFormatMatrix3(const TsgMatrix3f& m, const char* sLabel)
{
    // m is indexed by row, then column, and the text goes column by column: m(1, 0) is the second
    // number of c0, and m(0, 1) the first of c1.
    auto d = [&](int r, int c) { return static_cast<double>(m(r, c)); };
    return labelled(sLabel, formatText("[c0:(%.3f,%.3f,%.3f),c1:(%.3f,%.3f,%.3f),c2:(%.3f,%.3f,%.3f)",
                                       d(0, 0), d(1, 0), d(2, 0), d(0, 1), d(1, 1), d(2, 1), d(0, 2),
                                       d(1, 2), d(2, 2)));
}
