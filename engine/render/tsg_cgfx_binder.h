#pragma once

// Binds one parameter of a CgFX effect to storage on the engine side; owned
// by its CgFX state.
class TsgCgFXBinder {
public:
    virtual ~TsgCgFXBinder() = default;
    // Address of the value storage.
    virtual void* GetValue() = 0;
};
