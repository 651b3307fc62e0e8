#pragma once

#include <span>

// Value names shared by the debug trees of several states.
inline constexpr const char* TSG_COMPARE_NAME_LIST[] = {"NEVER",   "LESS",     "EQUAL",  "LEQUAL",
                                                        "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};
inline constexpr std::span<const char* const> TSG_COMPARE_NAMES{TSG_COMPARE_NAME_LIST};
