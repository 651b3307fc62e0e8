#pragma once
// The parameter handling of groups that hold a fixed array of parameters.
#include <cstddef>

#include "player/sdk/data_object.h"
#include "player/sdk/doc_ownership.h"
#include "player/sdk/param_group.h"
#include "player/sdk/parameter.h"

template <std::size_t N>
void release_params(ParameterI* (&params)[N])
{
    for (ParameterI*& param : params)
        DataObjectI::release(param);
}

// The parameters of `from` taken into `group`'s `to` as the ownership rule
// says (doc_ownership.h): shared, or copied into the parameters both groups
// have, which stay `group`'s.
template <std::size_t N>
void take_params(doc_ownership::Take take, ParamGroupI& group, ParameterI* (&to)[N], ParameterI* const (&from)[N])
{
    if (take == doc_ownership::Take::NOTHING)
        return;
    const auto adopt = [&group](ParameterI* param) { param->set_parent(&group); };
    for (std::size_t id = 0; id < N; ++id) {
        if (take == doc_ownership::Take::SHARE || to[id])
            to[id] = doc_ownership::take_part(take, group, to[id], from[id], adopt);
    }
}

// A group's own part of a copy or restore: what the rule says of the two
// groups, the group part taken as it says (a restore between live groups is
// a copy, the parent stays).
inline doc_ownership::Take take_group_part(ParamGroupI& group, const ParamGroupI& other, bool copying)
{
    const doc_ownership::Take take = doc_ownership::how(group, other, copying);
    if (take == doc_ownership::Take::SHARE)
        group.ParamGroupI::restore(&other);
    else if (take == doc_ownership::Take::COPY)
        group.ParamGroupI::copy(&other);
    return take;
}
