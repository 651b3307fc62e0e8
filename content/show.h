#pragma once
#include "content/show_builder.h"

// The show "Dusk over Tide": one minute of a sun setting over the sea, built
// from nested scenes. Later parts of the system add their effects here.
constexpr int SHOW_WIDTH = 800;
constexpr int SHOW_HEIGHT = 600;
constexpr int SHOW_LENGTH = seconds(60);

// Fills an empty document with the whole show: the graphics device, the
// music file name, the nested scenes and the main scene.
void build_show(ShowDocumentC& document);
