#pragma once
// The parameters a group holds, in a fixed array or a list: let go of, and
// taken from another group's as the ownership rule says (doc_ownership.h).
#include <cstddef>
#include <vector>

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

// The parameters of `from` taken into `group`'s `to` as `take` says:
// shared, or copied into the parameters both groups have, which stay
// `group`'s.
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

// The list `from` taken into `group`'s list `to` as `take` says: shared, or
// each parameter `to` does not hold copied by `make_copy` (null for none)
// and made `group`'s. A parameter `to` stops holding leaves through let_go.
template <typename MakeCopy>
void take_params(doc_ownership::Take take, ParamGroupI& group, std::vector<ParameterI*>& to,
                 const std::vector<ParameterI*>& from, MakeCopy&& make_copy)
{
    if (take == doc_ownership::Take::NOTHING)
        return;
    std::vector<ParameterI*> params = doc_ownership::take_parts(take, to, from, [&](ParameterI* param) {
        ParameterI* made = make_copy(param);
        if (made)
            made->set_parent(&group);
        return made;
    });
    doc_ownership::let_go_of_dropped(group, to, params);
    to = std::move(params);
}
