#pragma once
// The parameter handling of groups that hold a fixed array of parameters.
#include <cstddef>

#include "player/sdk/data_object.h"
#include "player/sdk/parameter.h"

template <std::size_t N>
void release_params(ParameterI* (&params)[N])
{
    for (ParameterI*& param : params)
        DataObjectI::release(param);
}

// The values of `from`, into the parameters both groups have.
template <std::size_t N>
void copy_params(ParameterI* (&to)[N], ParameterI* const (&from)[N])
{
    for (std::size_t id = 0; id < N; ++id)
        if (to[id] && from[id])
            to[id]->copy(from[id]);
}

// A snapshot's restore takes the other group's parameters themselves.
template <std::size_t N>
void restore_params(ParameterI* (&to)[N], ParameterI* const (&from)[N])
{
    for (std::size_t id = 0; id < N; ++id)
        to[id] = from[id];
}
