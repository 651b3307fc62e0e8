#pragma once
// What engine code asks of the host's table of exposed player parameters
// while the host calls in. The scene player's parameter table implements it;
// the engine sees only this.
#include <cstdint>

class ParameterI;

class TsgTrackProviderI {
public:
    virtual ~TsgTrackProviderI() = default;
    // The player parameter recorded for (object ID, parameter ID), or null.
    virtual ParameterI* find_exposed_track(std::uint32_t uObjectId, std::int32_t iParamId) = 0;
    // The ID of the first named group, made when there is none.
    virtual std::int32_t group_for_name(const char* sName) = 0;
    // The group with this ID, made with the name when there is none.
    virtual std::int32_t group_for_id(std::int32_t iGroupId, const char* sName) = 0;
    // Takes the parameter into a group and records it for (object ID,
    // parameter ID); -1 when the group does not exist (the caller keeps it).
    virtual std::int32_t add_exposed_param(std::uint32_t uObjectId, std::int32_t iParamId, std::int32_t iGroupId,
                                           ParameterI* pParam, bool bExposed) = 0;
};
