/*
 * Looks up the sound library's entries by their decorated names, keeps them in an FmodTable and
 * forwards the player's sound calls through that table. Both bind functions run the same template
 * and differ only in the lookup they pass in. Most wrappers trace the call, run the entry, then
 * trace its result, so a call that does not come back leaves its opening text without a result.
 * They test no slot before calling it, so the table must be bound before an FmodBindingC copies
 * it.
 */
#include "launcher/fmod_binding.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "launcher/module_loader.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {

// The step through void* keeps compilers from warning about a cast between unlike function types.
// Nothing checks the signature here, so Fn has to match the library's entry.
template <typename Fn>
Fn as_entry(FARPROC proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

// A missing entry does not stop the lookups: its slot becomes null, replacing whatever it held,
// and the later slots are still filled. A false result can therefore leave a partly filled table,
// which the caller must not use.
template <typename Lookup>
bool bind_table(Lookup lookup, FmodTable* table)
{
    if (!table)
        return false;
    bool complete = true;
    // `called`: an entry the wrappers call, so it must be there.
    auto take = [&](auto& slot, const char* name, bool called) {
        FARPROC proc = lookup(name);
        // decltype(slot) is a reference, so it is stripped to get the pointer type; the slot
        // itself thus decides the signature.
        slot = as_entry<std::remove_reference_t<decltype(slot)>>(proc);
        if (!proc && called)
            complete = false;
    };
    // The number after "@" is the stdcall argument size in bytes: "@16" below means four 4-byte
    // arguments, the four that FSOUND_Stream_OpenFile passes.
    take(table->m_pStreamClose, "_FSOUND_Stream_Close@4", true);
    take(table->m_pStreamOpen, "_FSOUND_Stream_Open@16", true);
    take(table->m_pGetError, "_FSOUND_GetError@0", true);
    take(table->m_pInit, "_FSOUND_Init@12", true);
    take(table->m_pClose, "_FSOUND_Close@0", true);
    take(table->m_pSetOutput, "_FSOUND_SetOutput@4", false);
    take(table->m_pStreamPlay, "_FSOUND_Stream_Play@8", true);
    take(table->m_pStreamSetTime, "_FSOUND_Stream_SetTime@8", true);
    take(table->m_pStreamGetTime, "_FSOUND_Stream_GetTime@4", true);
    take(table->m_pStreamStop, "_FSOUND_Stream_Stop@4", true);
    take(table->m_pSetPan, "_FSOUND_SetPan@8", true);
    take(table->m_pSetBufferSize, "_FSOUND_SetBufferSize@4", false);
    return complete;
}

}  // namespace

// get_module_proc finds only handles that load_module_memory recorded; with any other handle each
// slot ends up null and the bind fails.
bool bind_fmod_memory(HMODULE module, FmodTable* table)
{
    return bind_table([module](const char* name) { return get_module_proc(module, name); }, table);
}

bool bind_fmod_file(HMODULE module, FmodTable* table)
{
    return bind_table([module](const char* name) { return GetProcAddress(module, name); }, table);
}

void trace_call(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it gets a copy and args stays fresh for
    // the real formatting.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return;
    }
    // The measured length leaves out the terminator: " = 0\n" measures 5 and needs 6 bytes.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    OutputDebugStringA(text.data());
    // Closing the file after each text hands the opening text over before the library entry runs.
    std::FILE* file = std::fopen(dusk_native_path(FMOD_TRACE_FILE).c_str(), "at");
    if (!file)
        return;
    std::fputs(text.data(), file);
    std::fclose(file);
}

int FmodBindingC::FSOUND_Init(int mix_rate, int channels, int flags)
{
    trace_call("Called: FSOUND_Init(%d, %d, %d)", mix_rate, channels, flags);
    int result = m_table.m_pInit(mix_rate, channels, static_cast<unsigned int>(flags));
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_GetError()
{
    trace_call("Called: FSOUND_GetError()");
    int result = m_table.m_pGetError();
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_SetOutput(int) { return 0; }

void* FmodBindingC::FSOUND_Stream_OpenFile(const void* name_or_data, int mode, int length)
{
    trace_call("Called: FSOUND_Stream_OpenFile(%p, %d, %d)", name_or_data, mode, length);
    // The 0 is the offset, so the stream starts at the beginning of the name or data given.
    FSOUND_STREAM* result =
        m_table.m_pStreamOpen(static_cast<const char*>(name_or_data), static_cast<unsigned int>(mode), 0, length);
    // A stream is a pointer here: printed as one, as the calls that take it print it.
    trace_call(" = %p\n", static_cast<void*>(result));
    return result;
}

int FmodBindingC::FSOUND_Stream_SetTime(void* stream, int milliseconds)
{
    trace_call("Called: FSOUND_Stream_SetTime(%p, %d)", stream, milliseconds);
    int result = m_table.m_pStreamSetTime(static_cast<FSOUND_STREAM*>(stream), milliseconds);
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_Stream_Play(int channel, void* stream)
{
    trace_call("Called: FSOUND_Stream_Play(%d, %p)", channel, stream);
    int result = m_table.m_pStreamPlay(channel, static_cast<FSOUND_STREAM*>(stream));
    trace_call(" = %d\n", result);
    return result;
}

// Despite its name this takes a channel, not a stream, and goes to the library's channel call.
int FmodBindingC::FSOUND_Stream_SetPan(int channel, int pan)
{
    trace_call("Called: FSOUND_Stream_SetPan(%d, %d)", channel, pan);
    int result = m_table.m_pSetPan(channel, pan);
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_Stream_GetTime(void* stream)
{
    trace_call("Called: FSOUND_Stream_GetTime(%p)", stream);
    int result = m_table.m_pStreamGetTime(static_cast<FSOUND_STREAM*>(stream));
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_Stream_Stop(void* stream)
{
    trace_call("Called: FSOUND_Stream_Stop(%p)", stream);
    int result = m_table.m_pStreamStop(static_cast<FSOUND_STREAM*>(stream));
    trace_call(" = %d\n", result);
    return result;
}

int FmodBindingC::FSOUND_Stream_Close(void* stream)
{
    trace_call("Called: FSOUND_Stream_Close(%p)", stream);
    int result = m_table.m_pStreamClose(static_cast<FSOUND_STREAM*>(stream));
    trace_call(" = %d\n", result);
    return result;
}

void FmodBindingC::FSOUND_Close()
{
    // Ends its own line, so whatever is appended next starts a new one.
    trace_call("Called: FSOUND_Close()\n");
    m_table.m_pClose();
}
