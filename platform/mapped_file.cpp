#include "platform/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

struct MappedFile {
    const uint8_t* pData = nullptr;
    size_t uSize = 0;
    size_t uMapped = 0;  // bytes of the mapping, whole pages
    int iSlot = -1;
    // Kept open to see whether the file is still as long as it was.
    int iDescriptor = -1;
};

namespace {

// The views the fault handler knows, read from the handler without a lock.
struct Slot {
    std::atomic<uintptr_t> uBegin{0};
    std::atomic<uintptr_t> uEnd{0};
    std::atomic<bool> bCut{false};
};
constexpr int kSlots = 64;
Slot g_aSlots[kSlots];
std::mutex g_oSlotsMutex;
struct sigaction g_oPrevious {};
std::once_flag g_oInstalled;
bool g_bInstalled = false;

void pass_on(int signal, siginfo_t* info, void* context)
{
    if (g_oPrevious.sa_flags & SA_SIGINFO) {
        if (g_oPrevious.sa_sigaction) {
            g_oPrevious.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_oPrevious.sa_handler != SIG_DFL && g_oPrevious.sa_handler != SIG_IGN) {
        g_oPrevious.sa_handler(signal);
        return;
    }
    // The fault is not ours: it ends the process as it would have.
    ::signal(signal, SIG_DFL);
}

void on_bus_error(int signal, siginfo_t* info, void* context)
{
    const auto uAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& slot : g_aSlots) {
        const uintptr_t uBegin = slot.uBegin.load(std::memory_order_acquire);
        if (uBegin == 0 || uAddress < uBegin || uAddress >= slot.uEnd.load(std::memory_order_acquire)) {
            continue;
        }
        // A page past the file's new end: zeros in its place, and the read
        // that faulted runs again on them.
        const auto uPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        void* pPage = reinterpret_cast<void*>(uAddress & ~(uPage - 1));
        const int iSaved = errno;
        void* pZero = mmap(pPage, uPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = iSaved;
        if (pZero == MAP_FAILED) {
            break;
        }
        slot.bCut.store(true, std::memory_order_release);
        return;
    }
    pass_on(signal, info, context);
}

void install()
{
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    g_bInstalled = sigaction(SIGBUS, &action, &g_oPrevious) == 0;
}

int take_slot(const uint8_t* pData, size_t uMapped)
{
    std::lock_guard<std::mutex> lock(g_oSlotsMutex);
    for (int i = 0; i < kSlots; ++i) {
        if (g_aSlots[i].uBegin.load(std::memory_order_relaxed) == 0) {
            g_aSlots[i].bCut.store(false, std::memory_order_relaxed);
            g_aSlots[i].uEnd.store(reinterpret_cast<uintptr_t>(pData) + uMapped, std::memory_order_release);
            g_aSlots[i].uBegin.store(reinterpret_cast<uintptr_t>(pData), std::memory_order_release);
            return i;
        }
    }
    return -1;
}

}  // namespace

MappedFile* map_file(const char* path)
{
    if (!path) {
        return nullptr;
    }
    std::call_once(g_oInstalled, install);
    if (!g_bInstalled) {
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return nullptr;
    }
    auto* file = new MappedFile;
    file->uSize = size_t(info.st_size);
    file->iDescriptor = fd;
    if (file->uSize == 0) {
        return file;
    }
    const auto uPage = size_t(sysconf(_SC_PAGESIZE));
    file->uMapped = (file->uSize + uPage - 1) / uPage * uPage;
    // Populated now: the walk that follows then takes no fault per page.
    void* pData = mmap(nullptr, file->uMapped, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (pData == MAP_FAILED) {
        close(fd);
        delete file;
        return nullptr;
    }
    file->pData = static_cast<const uint8_t*>(pData);
    file->iSlot = take_slot(file->pData, file->uMapped);
    if (file->iSlot < 0) {
        // No room to watch it: not mapped, read the usual way.
        munmap(pData, file->uMapped);
        close(fd);
        delete file;
        return nullptr;
    }
    return file;
}

const uint8_t* mapped_file_data(const MappedFile* file) { return file ? file->pData : nullptr; }

size_t mapped_file_size(const MappedFile* file) { return file ? file->uSize : 0; }

bool mapped_file_was_cut(const MappedFile* file)
{
    if (!file) {
        return false;
    }
    if (file->iSlot >= 0 && g_aSlots[file->iSlot].bCut.load(std::memory_order_acquire)) {
        return true;
    }
    // A cut inside the last page reads as zeros without a fault.
    struct stat info {};
    return fstat(file->iDescriptor, &info) != 0 || info.st_size < 0 || size_t(info.st_size) < file->uSize;
}

void unmap_file(MappedFile* file)
{
    if (!file) {
        return;
    }
    // Forgotten by the handler before the pages go, so it never answers for
    // a range that is no longer this view.
    if (file->iSlot >= 0) {
        std::lock_guard<std::mutex> lock(g_oSlotsMutex);
        g_aSlots[file->iSlot].uBegin.store(0, std::memory_order_release);
        g_aSlots[file->iSlot].uEnd.store(0, std::memory_order_release);
    }
    if (file->pData) {
        munmap(const_cast<uint8_t*>(file->pData), file->uMapped);
    }
    if (file->iDescriptor >= 0) {
        close(file->iDescriptor);
    }
    delete file;
}
