#pragma once
// What a save writes its load reads: saved bytes load back and save the same.

#include <cstdint>
#include <vector>

#include "engine/core/tsg_stream.h"

// Why saved bytes do not load back and save the same, or none.
inline const char* reloadFault(const std::vector<std::uint8_t>& aSaved)
{
    TsgStream again;
    if (!again.LoadFromBuffer(0, static_cast<std::int32_t>(aSaved.size()), aSaved.data())) {
        return "a saved scene does not load";
    }
    std::vector<std::uint8_t> aSecond;
    if (again.GetObjectCount() > 0 && !again.SaveToBuffer(aSecond)) {
        return "a reloaded scene does not save";
    }
    return aSaved == aSecond ? nullptr : "saving a reloaded scene gives other bytes";
}

// Why a loaded stream's save does not load back and save the same, or none.
inline const char* saveFault(TsgStream& stream)
{
    std::vector<std::uint8_t> aSaved;
    if (stream.GetObjectCount() > 0 && !stream.SaveToBuffer(aSaved)) {
        return "a loaded scene does not save";
    }
    return reloadFault(aSaved);
}
