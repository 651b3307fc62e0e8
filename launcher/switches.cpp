/*
 * Turns a command-line argument into a RunMode by comparing the whole text with a fixed table of
 * switches.
 */
#include "launcher/switches.h"

#include <cctype>

namespace {

bool same_text_any_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // At least one string has ended here, so they match only if both have: "/e" against "/ed"
    // compares the terminator with 'd' and fails.
    return *a == *b;
}

}  // namespace

RunMode parse_switch(const char* argument)
{
    static const struct {
        const char* text;
        RunMode mode;
    } kSwitches[] = {
        {"/ed", RunMode::EXPORT_MODULES},     {"/em", RunMode::EXPORT_MEDIA},
        {"/ea", RunMode::EXPORT_ALL},         {"/sd", RunMode::MODULES_FROM_FILES},
        {"/sm", RunMode::MEDIA_FROM_FILES},   {"/sa", RunMode::ALL_FROM_FILES},
    };
    if (!argument)
        return RunMode::NORMAL;
    for (const auto& entry : kSwitches) {
        if (same_text_any_case(argument, entry.text))
            return entry.mode;
    }
    return RunMode::NORMAL;
}
