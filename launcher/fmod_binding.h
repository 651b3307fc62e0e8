#pragma once
// The sound library bound by its decorated entry names, and the player's
// sound interface over it: every call is traced to "C:\stubs.txt" and to the
// debugger output.
#include "modules/fmod/fsound_api.h"
#include "platform/win_types.h"
#include "player/runtime/sound_binding.h"

constexpr char FMOD_TRACE_FILE[] = "C:\\stubs.txt";

// The twelve entries, in binding order.
struct FmodTable {
    FSOUND_Stream_CloseFn m_pStreamClose = nullptr;
    FSOUND_Stream_OpenFn m_pStreamOpen = nullptr;
    FSOUND_GetErrorFn m_pGetError = nullptr;
    FSOUND_InitFn m_pInit = nullptr;
    FSOUND_CloseFn m_pClose = nullptr;
    FSOUND_SetOutputFn m_pSetOutput = nullptr;
    FSOUND_Stream_PlayFn m_pStreamPlay = nullptr;
    FSOUND_Stream_SetTimeFn m_pStreamSetTime = nullptr;
    FSOUND_Stream_GetTimeFn m_pStreamGetTime = nullptr;
    FSOUND_Stream_StopFn m_pStreamStop = nullptr;
    FSOUND_SetPanFn m_pSetPan = nullptr;
    FSOUND_SetBufferSizeFn m_pSetBufferSize = nullptr;
};

// Fill *table from a module of load_module_memory (get_module_proc) or of
// LoadLibraryA (GetProcAddress). Every name is looked up and stored; false
// when one of the ten entries the wrappers call is missing (set output and
// set buffer size may be absent).
bool bind_fmod_memory(HMODULE module, FmodTable* table);
bool bind_fmod_file(HMODULE module, FmodTable* table);

// Formats one text and sends it to the debugger output, then appends it to
// the trace file (opened and closed for this text; skipped when it cannot be
// opened).
void trace_call(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The wrappers. Each call writes "Called: <call>(<arguments>)" and, after
// the entry returned, " = <result>\n", so the trace holds one line per call.
// The table must come from a bind that returned true.
class FmodBindingC : public SoundBindingI {
public:
    explicit FmodBindingC(const FmodTable& table) : m_table(table) {}

    int FSOUND_Init(int mix_rate, int channels, int flags) override;
    int FSOUND_GetError() override;
    // Writes nothing and calls nothing: the library picks its own output.
    int FSOUND_SetOutput(int output_type) override;
    void* FSOUND_Stream_OpenFile(const void* name_or_data, int mode, int length) override;
    int FSOUND_Stream_SetTime(void* stream, int milliseconds) override;
    int FSOUND_Stream_Play(int channel, void* stream) override;
    int FSOUND_Stream_SetPan(int channel, int pan) override;
    int FSOUND_Stream_GetTime(void* stream) override;
    int FSOUND_Stream_Stop(void* stream) override;
    int FSOUND_Stream_Close(void* stream) override;
    // One line with no result: "Called: FSOUND_Close()\n".
    void FSOUND_Close() override;

private:
    FmodTable m_table;
};
