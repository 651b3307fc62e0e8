#pragma once
#include "content/music_synth.h"
#include "content/show_builder.h"

// The show "Dusk over Tide": a sun setting over the sea and the night
// coming, one film of full-frame 3D scenes cut on the beat with pictures
// over and under them. It ends where the music ends.
constexpr int SHOW_WIDTH = 800;
constexpr int SHOW_HEIGHT = 600;
constexpr int SHOW_LENGTH = seconds(MUSIC_SECONDS);

// Fills an empty document with the whole show: the graphics device, the
// music file name, the nested scenes and the main scene.
void build_show(ShowDocumentC& document);
