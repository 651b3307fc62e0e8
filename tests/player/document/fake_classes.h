/*
 * Fills a class registry with one image, one effect and one device descriptor, so tests can load
 * documents naming these classes and count creations.
 */
#pragma once
// A class registry holding the fakes: an importer, an effect and a device.
#include "player/sdk/class_registry.h"
#include "tests/player/document/document_fakes.h"

struct FakeClassesC {
    FakeClassesC()
    {
        registry.register_internal_class(&image);
        registry.register_internal_class(&effect);
        registry.register_internal_class(&device);
    }

    FakeClassDescC image{FAKE_IMAGE_CLASS, CLASS_TYPE_IMPORTER, SUPER_CLASS_IMAGE_IMPORTER,
                         [] { return new FakeImageC(); }};
    FakeClassDescC effect{FAKE_EFFECT_CLASS, CLASS_TYPE_EFFECT, SUPER_CLASS_EFFECT,
                          [] { return new FakeEffectC(); }};
    FakeClassDescC device{FAKE_DEVICE_CLASS, CLASS_TYPE_DEVICE_DRIVER, SUPER_CLASS_GRAPHICS_DRIVER,
                          [] { return new FakeDeviceC(); }};
    // Declared last, so it is destroyed before the descriptors whose addresses it was given.
    ClassRegistryC registry;
};
