#pragma once

// The player's sound interface. The player calls the sound library only
// through these operations; the launcher supplies the real binding (which
// traces every call), tests supply scripted fakes. Results follow the sound
// library's conventions: booleans as 0/1, streams as opaque pointers (null on
// failure), channels and times as ints.
class SoundBindingI {
public:
    virtual ~SoundBindingI() = default;

    virtual int FSOUND_Init(int mix_rate, int channels, int flags) = 0;
    virtual int FSOUND_GetError() = 0;
    virtual int FSOUND_SetOutput(int output_type) = 0;
    // `name_or_data` is a path, or the data block when `mode` says so.
    virtual void* FSOUND_Stream_OpenFile(const void* name_or_data, int mode, int length) = 0;
    virtual int FSOUND_Stream_SetTime(void* stream, int milliseconds) = 0;
    virtual int FSOUND_Stream_Play(int channel, void* stream) = 0;
    virtual int FSOUND_Stream_SetPan(int channel, int pan) = 0;
    virtual int FSOUND_Stream_GetTime(void* stream) = 0;
    virtual int FSOUND_Stream_Stop(void* stream) = 0;
    virtual int FSOUND_Stream_Close(void* stream) = 0;
    virtual void FSOUND_Close() = 0;
};

// One binding per process; null (the default) means the player runs without
// sound on its counter clock. The binding is not owned.
void set_sound_binding(SoundBindingI* binding);
SoundBindingI* sound_binding();
