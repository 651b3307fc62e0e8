#pragma once
// The command line's one recognised switch.

enum class RunMode {
    NORMAL,
    EXPORT_MODULES,   // "/ed"
    EXPORT_MEDIA,     // "/em"
    EXPORT_ALL,       // "/ea"
    MODULES_FROM_FILES,  // "/sd"
    MEDIA_FROM_FILES,    // "/sm"
    ALL_FROM_FILES,      // "/sa"
};

// The switch `argument` names, without regard to case; NORMAL for any other
// text (and for null).
RunMode parse_switch(const char* argument);

inline bool modules_from_files(RunMode mode)
{
    return mode == RunMode::MODULES_FROM_FILES || mode == RunMode::ALL_FROM_FILES;
}

inline bool media_from_files(RunMode mode)
{
    return mode == RunMode::MEDIA_FROM_FILES || mode == RunMode::ALL_FROM_FILES;
}
