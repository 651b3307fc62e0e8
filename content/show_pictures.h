#pragma once
#include "content/show_builder.h"
#include "engine/math/tsg_color_rgb.h"

// The show's pictures: painted here, written through the picture libraries
// (PNGs with alpha, a grey JPEG, a progressive JPEG, a JPEG-2000 file) and
// shown through Extended Image layers whose groups follow key tracks. Each
// call's layers go over everything the main scene gets after them.

// How long the night takes to fall over the whole frame at the close.
inline constexpr int NIGHT_FALL = seconds(6);
// When the title card has faded out: at the cut to the first 3D scene.
inline constexpr int TITLE_END = seconds(6);

// The moon's picture: the night scenes' skies wear it on cards at their
// depth, so that it moves with the camera that sees it.
inline constexpr const char* MOON_PICTURE = "moon.jp2";
// The sun's disc and its glow: the sky's pictures, and what a 3D scene
// with a sun of its own wears on cards at its depth.
inline constexpr const char* SUN_PICTURE = "sun.png";
inline constexpr const char* GLOW_PICTURE = "glow.png";

// The night's blue, the night veil's colour where it is whole: the sky
// over the night scenes' horizons.
inline constexpr TsgColorRGB NIGHT_BLUE = {25 / 255.0f, 18 / 255.0f, 56 / 255.0f};

// The pictures' files. They join the document before the 3D scenes, whose
// images look their pictures up in it when they are added.
struct ShowPicturesS {
    FileHandleC* title = nullptr;
    FileHandleC* glow = nullptr;
    FileHandleC* haze = nullptr;
    FileHandleC* sun = nullptr;
    FileHandleC* moon = nullptr;
    FileHandleC* night = nullptr;
    FileHandleC* night_veil = nullptr;
    FileHandleC* afterglow = nullptr;
    FileHandleC* horizon_haze = nullptr;
    FileHandleC* glint = nullptr;
    FileHandleC* wave = nullptr;
    FileHandleC* sun_path = nullptr;
};
ShowPicturesS add_show_picture_files(ShowDocumentC& document);

// The sky's soft gradients, each filling a nested scene of the sky: the
// night's veil, whole above and fading out downwards, and the afterglow,
// orange at the horizon and fading out upwards. The scene effects showing
// them keep the layout they draw over.
void add_sky_gradients(SceneC* night_sky, SceneC* haze, const ShowPicturesS& files);
// What is nearer than every scene: the night falling, the title card.
void add_front_pictures(SceneC& main, const ShowPicturesS& files);
// The painted haze standing on the horizon, under the 3D scenes.
void add_horizon_haze(SceneC& main, const ShowPicturesS& files);
// A span of the show's ticks, [from, to).
struct TickSpanS {
    int from, to;
};
// The sky's pictures under the sea's picture, which hides what sets below
// the horizon: the sun's glow, the sun. Both are off over `sun_off`, where
// a scene shows a sun of its own, and the glow also over `glow_off`, which
// holds `sun_off`: shots whose cameras look away from the sun.
void add_sky_pictures(SceneC& main, const ShowPicturesS& files, TickSpanS sun_off, TickSpanS glow_off);
// The sun's path on the sea while the title shows: the sun's nested scene
// `sun` paints it soft on black, served as a picture through a Scene to
// Image file and added over the sea.
void add_sun_path(ShowDocumentC& document, SceneC& main, FileHandleC* sun, const ShowPicturesS& files);
// The sea's picture's own: soft glints sparkling on the sun's path and
// wave crests rolling by.
void add_sea_pictures(SceneC* sea, const ShowPicturesS& files);
