#pragma once
// The class descriptors the launcher hands the player before the embedded
// plugin modules: the OpenGL device driver, then the five built-in plugin
// classes.
class DemoPlayerC;

// Registers the OpenGL device driver and the five, in that order.
void register_builtin_classes(DemoPlayerC* player);
