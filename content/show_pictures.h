#pragma once
#include "content/show_builder.h"

// The show's pictures: painted here, written through the picture libraries
// (a PNG with alpha, a grey JPEG, a progressive JPEG, a JPEG-2000 file) and
// shown through Extended Image layers whose groups follow key tracks. The
// layers go over everything the main scene gets after them.
void add_show_pictures(ShowDocumentC& document, SceneC& main);
// The sun's path on the sea while the title shows: the sun's nested scene
// `sun` served as a picture through a Scene to Image file, squashed flat
// and added over the sea. Goes over the layers the main scene gets after it.
void add_sun_path(ShowDocumentC& document, SceneC& main, FileHandleC* sun);
