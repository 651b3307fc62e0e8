#pragma once
// The dialogs' title pictures, bitmap resources 210 and 211 of the
// executable, as the platform's bitmap source.
#include "platform/bitmaps.h"

// The pixels of bitmap resource `id`; false when it is missing or damaged.
bool title_picture_source(WORD id, platform::BitmapPixels* out);
