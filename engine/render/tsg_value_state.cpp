#include "engine/render/tsg_value_state.h"

TsgText TsgFormatEnumName(std::int32_t iValue, std::span<const char* const> aNames, const char* sLabel)
{
    // Stored values come from outside data: one outside the list shows nothing.
    if (iValue < 0 || static_cast<std::size_t>(iValue) >= aNames.size()) {
        return nullptr;
    }
    return TsgFormatString(sLabel, aNames[static_cast<std::size_t>(iValue)]);
}
