#pragma once

class GraphicsDriverC;

// The bar the player's window shows while the player prepares its frames
// before the clock starts: `done` of `total` steps filled, in the look of
// the launcher's load bar (blocks on a grey face), across the middle of the
// scene's viewport. Drawn between the driver's begin_draw and end_draw,
// through the device's viewport and GUI painter; a device without either
// draws nothing. The viewport box is left as it was found.
void draw_wait_bar(GraphicsDriverC* driver, int done, int total);
