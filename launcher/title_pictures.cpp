/*
 * Finds a bitmap resource of the executable by number and has read_title_bitmap decode its bytes,
 * whose verdict becomes the result.
 */
#include "launcher/title_pictures.h"

#include "platform/title_bitmap_format.h"
#include "platform/resources.h"

bool title_picture_source(WORD id, platform::BitmapPixels* out)
{
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!resource)
        return false;
    const void* data = LockResource(LoadResource(nullptr, resource));
    return read_title_bitmap(data, SizeofResource(nullptr, resource), out);
}
