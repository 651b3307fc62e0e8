/*
 * Keeps the stack of contexts that the host's calls work under, and converts times and file names
 * through them. A scope guard pushes its context and takes it out again when it ends; code deeper
 * in the call reads the top entry. The stack stores plain pointers and owns nothing, so a context
 * must outlive its entry.
 */
#include "engine/core/tsg_host_context.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/importable.h"
#include "player/sdk/tick_clock.h"

namespace {

// Made on first use, so pushes from any static initialiser find it.
std::vector<TsgHostContext*>& stack()
{
    static std::vector<TsgHostContext*> aStack;
    return aStack;
}

std::int32_t truncateToTicks(double dTicks)
{
    // NaN fails both range comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(dTicks)) {
        return 0;
    }
    // A conversion of a value outside the range would be undefined.
    constexpr double dMax = std::numeric_limits<std::int32_t>::max();
    constexpr double dMin = std::numeric_limits<std::int32_t>::min();
    if (dTicks >= dMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (dTicks <= dMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(dTicks);
}

} // namespace

TsgHostContext::TsgHostContext() : TsgHostContext(KIND_NONE) {}

TsgHostContext::TsgHostContext(std::int32_t iKind) : m_iKind(iKind)
{
    s_bTimingWarningShown = false;
}

TsgHostContext::TsgHostContext(HostFileListI* pFileList, TickClockC* pTimeContext) : TsgHostContext(KIND_BIND)
{
    m_pFileList = pFileList;
    m_pTimeContext = pTimeContext;
}

TsgHostContext::TsgHostContext(GraphicsDriverC* pDevice, TickClockC* pTimeContext, DeviceRegistryC* pDeviceRegistry)
    : TsgHostContext(KIND_FRAME)
{
    m_pDevice = pDevice;
    m_pTimeContext = pTimeContext;
    m_pDeviceRegistry = pDeviceRegistry;
}

void TsgHostContext::SetTime(std::int32_t iTicks)
{
    m_iTicks = iTicks;
    // Without a clock the seconds keep their earlier value while the ticks still change.
    if (m_pTimeContext != nullptr) {
        m_fSeconds = static_cast<float>(m_pTimeContext->from_ticks(iTicks, 1024.0) / 1024.0);
    }
}

std::int32_t TsgHostContext::SecondsToTicks(float fSeconds) const
{
    if (m_pTimeContext == nullptr) {
        return 0;
    }
    // Same 1024 scale as in SetTime, applied the other way round: 0.5 seconds goes to the clock as
    // 512 at scale 1024. The product is formed in double, before any rounding to ticks.
    return truncateToTicks(m_pTimeContext->to_ticks(static_cast<double>(fSeconds) * 1024.0, 1024.0));
}

void host_context_push(TsgHostContext* pContext)
{
    stack().push_back(pContext);
}

void host_context_pop()
{
    if (!stack().empty()) {
        stack().pop_back();
    }
}

TsgHostContext* host_context_top()
{
    return stack().empty() ? nullptr : stack().back();
}

TsgHostContextScope::TsgHostContextScope(TsgHostContext& context) : m_pContext(&context)
{
    host_context_push(m_pContext);
}

TsgHostContextScope::~TsgHostContextScope()
{
    // Normally the top; should a stray pop have unbalanced the stack, the
    // guard still takes out only its own record.
    std::vector<TsgHostContext*>& aStack = stack();
    // Searching from the top takes out the innermost entry when the same context was pushed more
    // than once.
    for (auto it = aStack.rbegin(); it != aStack.rend(); ++it) {
        if (*it == m_pContext) {
            // A reverse iterator's base() is one element past the one it names. With A, B, C
            // stacked and it at B, it.base() is C, while std::next(it).base() is B.
            aStack.erase(std::next(it).base());
            return;
        }
    }
}

FileHandleC* resolveHostFile(TsgHostContext* pContext, const char* sName,
                             const ClassIdC& classId, const SuperClassIdC& superClassId)
{
    if (pContext == nullptr || pContext->m_pFileList == nullptr || sName == nullptr) {
        return nullptr;
    }
    // "picture.png.layer" is looked up as "picture.png".
    std::string sCut = sName;
    const size_t uFirstDot = sCut.find('.');
    if (uFirstDot != std::string::npos) {
        // A name with fewer than two dots is looked up whole; "a.b.c.d" becomes "a.b".
        const size_t uSecondDot = sCut.find('.', uFirstDot + 1);
        if (uSecondDot != std::string::npos) {
            sCut.resize(uSecondDot);
        }
    }

    FileHandleC* pHandle = pContext->m_pFileList->find_file(sCut.c_str(), classId, superClassId);
    if (pHandle == nullptr) {
        char sMessage[1024];
        std::snprintf(sMessage, sizeof(sMessage), "No file handle for '%s'!\n", sCut.c_str());
        OutputDebugStringA(sMessage);
        return nullptr;
    }
    ImportableI* pImportable = pHandle->get_importable();
    if (pImportable != nullptr && pImportable->has_properties()) {
        // Runs on every successful lookup of such a file, not just the first. The registry is null
        // unless the context was given one, which the file-list constructor does not do.
        pImportable->show_properties(pContext->m_pDeviceRegistry, pContext->m_pTimeContext, pContext->m_pFileList);
    }
    return pHandle;
}
