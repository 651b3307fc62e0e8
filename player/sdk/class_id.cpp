/*
 * Formats a class ID for messages; its fixed 24 characters plus the terminating zero fit the
 * 32-byte buffer.
 */
#include "player/sdk/class_id.h"

#include <cstdio>

std::string ClassIdC::to_text() const
{
    char text[32];
    std::snprintf(text, sizeof(text), "(0x%08x, 0x%08x)", static_cast<unsigned>(m_uFirst),
                  static_cast<unsigned>(m_uSecond));
    return text;
}
