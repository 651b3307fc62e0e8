#pragma once

#include <cstdint>

#include "engine/core/tsg_track_provider.h"
#include "engine/math/tsg_matrix4f.h"

class ClassIdC;
class SuperClassIdC;
class FileHandleC;
class GraphicsDriverC;
class TickClockC;
class DeviceRegistryC;

// The host's lookup of document files by name and class, for engine objects
// that reference pictures or effect files.
class HostFileListI {
public:
    virtual ~HostFileListI() = default;
    virtual FileHandleC* find_file(const char* sName, const ClassIdC& classId,
                                   const SuperClassIdC& superClassId) = 0;
};

// What the host hands to the engine while it calls in. A record lives in the
// frame of the code that pushed it; readers never keep its address.
class TsgHostContext {
public:
    enum Kind : std::int32_t {
        KIND_NONE = 0,
        KIND_BIND = 1,  // binding parameters or importing a scene file
        KIND_LOAD = 2,
        KIND_FRAME = 3,
        KIND_SAVE = 4,
    };

    // Every constructor re-arms the one-time timing warning.
    TsgHostContext();
    // Kind 1.
    TsgHostContext(HostFileListI* pFileList, TickClockC* pTimeContext);
    // Kind 2 or 4 (or any kind without host pointers).
    explicit TsgHostContext(std::int32_t iKind);
    // Kind 3.
    TsgHostContext(GraphicsDriverC* pDevice, TickClockC* pTimeContext, DeviceRegistryC* pDeviceRegistry);

    // Stores the ticks; with a time context the seconds follow them.
    void SetTime(std::int32_t iTicks);
    // Ticks of the seconds, truncated toward zero; 0 without a time context.
    std::int32_t SecondsToTicks(float fSeconds) const;

    // Set by the Kiro timing check once it has warned; cleared by every new
    // context.
    static inline bool s_bTimingWarningShown = false;

    std::int32_t m_iKind = KIND_NONE;
    float m_fSeconds = 0.0f;
    std::int32_t m_iTicks = 0;
    HostFileListI* m_pFileList = nullptr;
    GraphicsDriverC* m_pDevice = nullptr;
    TickClockC* m_pTimeContext = nullptr;
    DeviceRegistryC* m_pDeviceRegistry = nullptr;
    TsgTrackProviderI* m_pParams = nullptr;  // the track provider

    TsgMatrix4f m_mWorld;
    TsgMatrix4f m_mView;
    TsgMatrix4f m_mProjection;
    float m_afWorldGL[16] = {};
    float m_afViewGL[16] = {};
    float m_afProjectionGL[16] = {};
    TsgMatrix4f m_mWorldInverse;
    TsgMatrix4f m_mViewInverse;
    TsgMatrix4f m_mProjectionInverse;
    float m_afWorldInverseGL[16] = {};
    float m_afViewInverseGL[16] = {};
    float m_afProjectionInverseGL[16] = {};
    float m_afCameraPosition[4] = {};
};

void host_context_push(TsgHostContext* pContext);
// Removes the most recent record; nothing happens on an empty stack.
void host_context_pop();
// The most recent record, or none outside calls from the host.
TsgHostContext* host_context_top();

// Pushes a record for the lifetime of the guard; every caller goes through
// it so that no path out of a call leaves a stale record on the stack.
class TsgHostContextScope {
public:
    explicit TsgHostContextScope(TsgHostContext& context);
    ~TsgHostContextScope();
    TsgHostContextScope(const TsgHostContextScope&) = delete;
    TsgHostContextScope& operator=(const TsgHostContextScope&) = delete;

private:
    TsgHostContext* m_pContext;
};

// Looks a document file up through the context's file list; the name is cut
// at its second dot. None without a file list or when nothing matches.
FileHandleC* resolveHostFile(TsgHostContext* pContext, const char* sName,
                             const ClassIdC& classId, const SuperClassIdC& superClassId);
