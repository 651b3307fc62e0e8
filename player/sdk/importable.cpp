/*
 * Compares two importables by class id first and then by file name, with a null name counting as
 * empty.
 */
#include "player/sdk/importable.h"

#include <cstring>

bool ImportableI::equals(ImportableI* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (get_class_id() != other->get_class_id())
        return false;
    const char* mine = get_file_name();
    const char* theirs = other->get_file_name();
    return std::strcmp(mine ? mine : "", theirs ? theirs : "") == 0;
}
