/*
 * Hands out one shared descriptor, built on first use, whose create makes new drivers.
 */
#include "device/opengl/opengl_driver_desc.h"

#include "device/opengl/opengl_driver.h"

DataObjectI* OpenGLDriverDescC::create() { return new OpenGLDriverC(); }

PluginClass::ClassDescC* opengl_driver_class_desc()
{
    static OpenGLDriverDescC desc;
    return &desc;
}
