#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

struct MemoryFile {
    int iDescriptor = -1;
    char sPath[32] = {};
};

MemoryFile* create_memory_file(LPCSTR name, LPCVOID data, size_t size)
{
    if (!data && size != 0) {
        return nullptr;
    }
    const int fd = memfd_create(name ? name : "memory", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return nullptr;
        }
        written += size_t(n);
    }
    auto* file = new MemoryFile;
    file->iDescriptor = fd;
    std::snprintf(file->sPath, sizeof file->sPath, "/proc/self/fd/%d", fd);
    return file;
}

LPCSTR memory_file_path(const MemoryFile* file)
{
    return file ? file->sPath : nullptr;
}

void close_memory_file(MemoryFile* file)
{
    if (!file) {
        return;
    }
    close(file->iDescriptor);
    delete file;
}
